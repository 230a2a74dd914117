/*
 * Keeps the visible thread list in step with its inputs. Each watched signal marks the list stale,
 * and the list is rebuilt lazily by ensureThreadListCurrent, which every read calls first, so a
 * reader never sees an outdated list. Open ThreadListBatch objects hold back settling; when the
 * outermost one closes, the list is rebuilt once and visibleThreadsChanged is emitted only if the
 * rebuild moved the revision. Other state, such as the selected, open and held threads, is read
 * through the same rebuilt list.
 */
#include "app_model/DesktopAppModel.h"

#include "app_model/ThreadViewMembership.h"

namespace kestrevale {

// Batches nest through a shared depth counter, so only the outermost batch settles the list.
DesktopAppModel::ThreadListBatch::ThreadListBatch(DesktopAppModel &model) : model_(model) {
    ++model_.threadListBatchDepth_;
}

DesktopAppModel::ThreadListBatch::~ThreadListBatch() {
    // Settling here is harmless when nothing changed, because settleThreadList emits only on a new
    // revision.
    if (--model_.threadListBatchDepth_ == 0)
        model_.settleThreadList();
}

void DesktopAppModel::watchThreadListInputs() {
    // Connected first, so that these run before any observer of the same signals reads the list.
    const auto changed = [this] { threadListInputsChanged(); };
    connect(this, &DesktopAppModel::threadsChanged, this, [this] {
        ++threadsRevision_;
        threadListInputsChanged();
    });
    connect(this, &DesktopAppModel::threadOverridesChanged, this, [this] {
        ++threadOverridesRevision_;
        threadListInputsChanged();
    });
    connect(this, &DesktopAppModel::hiddenThreadIDsChanged, this, changed);
    connect(this, &DesktopAppModel::selectedAccountIDChanged, this, changed);
    connect(this, &DesktopAppModel::selectedMailboxViewChanged, this, changed);
    // Typing in the search field changes the query on every key; the list only cares whether
    // the results are shown, and which.
    connect(this, &DesktopAppModel::searchQueryChanged, this, [this] {
        // Only a flip between showing the results and not showing them matters, not the query text
        // itself.
        if (searchResultsShown(searchQuery_, searchResults_) != threadListShowsSearch_)
            threadListInputsChanged();
    });
    connect(this, &DesktopAppModel::searchResultsChanged, this, [this] {
        ++searchResultsRevision_;
        // New results count if search was shown before or becomes shown now. Results arriving for
        // a query that stays hidden leave the list alone.
        if (threadListShowsSearch_ || searchResultsShown(searchQuery_, searchResults_))
            threadListInputsChanged();
    });
    // Every edit in the composer replaces the drafts; only the set of threads with a draft counts.
    connect(this, &DesktopAppModel::draftsChanged, this, [this] {
        // Editing the body of an existing draft gives the same ID set, so no rebuild follows.
        QSet<QString> ids = draftThreadIDs(drafts_);
        if (ids == draftThreadIDs_)
            return;
        draftThreadIDs_ = std::move(ids);
        threadListInputsChanged();
    });
}

void DesktopAppModel::threadListInputsChanged() {
    // Inside a batch the change is only recorded, and the batch's end settles it once.
    threadListStale_ = true;
    if (threadListBatchDepth_ == 0)
        settleThreadList();
}

void DesktopAppModel::settleThreadList() {
    ensureThreadListCurrent();
    // If several inputs change within one batch, or a rebuild reports no change, this emits at
    // most one signal and possibly none.
    if (announcedThreadListRevision_ == threadListRevision_)
        return;
    announcedThreadListRevision_ = threadListRevision_;
    emit visibleThreadsChanged();
}

ThreadListSources DesktopAppModel::threadListSources() const {
    return ThreadListSources{
        threads_,         searchQuery_,           searchResults_,          threadOverrides_,
        hiddenThreadIDs_, selectedAccountID_,     selectedMailboxView_,    draftThreadIDs_,
        threadsRevision_, searchResultsRevision_, threadOverridesRevision_};
}

void DesktopAppModel::ensureThreadListCurrent() const {
    if (!threadListStale_)
        return;
    // Cleared before the rebuild, so the const reads that use this method do not rebuild again for
    // the same change.
    threadListStale_ = false;
    threadListShowsSearch_ = searchResultsShown(searchQuery_, searchResults_);
    // The revision and the stored edit advance only when the rebuild reports that the list
    // changed.
    if (threadList_.rebuild(threadListSources())) {
        ++threadListRevision_;
        threadListEdit_ = threadList_.lastEdit();
    }
}

const QList<ThreadSummary> &DesktopAppModel::visibleThreads() const {
    ensureThreadListCurrent();
    return threadList_.visible();
}

const SharedThreadRows &DesktopAppModel::visibleThreadRows() const {
    ensureThreadListCurrent();
    return threadList_.rows();
}

quint64 DesktopAppModel::visibleThreadsRevision() const {
    ensureThreadListCurrent();
    return threadListRevision_;
}

const ThreadListEdit *DesktopAppModel::visibleThreadsEditSince(quint64 revision) const {
    ensureThreadListCurrent();
    // The stored edit describes only the step to the current revision. A caller at revision 4 gets
    // it when the current revision is 5, and at any other gap gets nullptr and must reread the
    // whole list.
    if (!threadListEdit_ || revision + 1 != threadListRevision_)
        return nullptr;
    return &*threadListEdit_;
}

std::optional<qsizetype> DesktopAppModel::visibleThreadIndex(const QString &id) const {
    ensureThreadListCurrent();
    return threadList_.visibleIndexOf(id);
}

QList<ThreadSummary> DesktopAppModel::baseThreads() const {
    ensureThreadListCurrent();
    return threadList_.baseThreads();
}

std::optional<ThreadSummary> DesktopAppModel::baseThread(const QString &id) const {
    ensureThreadListCurrent();
    if (const ThreadSummary *thread = threadList_.baseThread(id))
        return *thread;
    return std::nullopt;
}

bool DesktopAppModel::isThreadVisible(const ThreadSummary &thread) const {
    return kestrevale::isThreadVisible(
        thread, ThreadVisibilityRules{hiddenThreadIDs_, selectedAccountID_, selectedMailboxView_,
                                      draftThreadIDs_});
}

bool DesktopAppModel::isThreadInView(const ThreadSummary &thread, const MailboxView &view) const {
    return kestrevale::isThreadInView(thread, view, draftThreadIDs_);
}

std::optional<ThreadSummary> DesktopAppModel::selectedThread() const {
    // A selected ID that the base list no longer holds falls through to the top visible row.
    if (selectedThreadID_) {
        if (std::optional<ThreadSummary> thread = baseThread(*selectedThreadID_))
            return thread;
    }
    const ThreadRows &visible = *visibleThreadRows();
    if (visible.isEmpty())
        return std::nullopt;
    return visible.at(0);
}

std::optional<ThreadSummary> DesktopAppModel::openThread() const {
    if (!openThreadID_)
        return std::nullopt;
    if (std::optional<ThreadSummary> thread = baseThread(*openThreadID_))
        return thread;
    // Gone from what the reads hold while a reply to it is open: shown as last read, with the
    // user's actions on it laid over it as over the listed ones.
    if (const std::optional<QString> held = heldOpenThreadID()) {
        const auto shown = threadOverrides_.constFind(*held);
        // An override laid over the held thread wins over the snapshot kept when the thread was
        // opened.
        return shown != threadOverrides_.cend() ? *shown : *heldOpenThread_;
    }
    return std::nullopt;
}

std::optional<QString> DesktopAppModel::heldOpenThreadID() const {
    // A thread counts as held only while a composer draft exists, the snapshot matches the open
    // ID, and the base list no longer has that thread.
    if (!openThreadID_ || !composerDraft_ || !heldOpenThread_ ||
        heldOpenThread_->id != *openThreadID_ || baseThread(*openThreadID_))
        return std::nullopt;
    return openThreadID_;
}

std::optional<ThreadSummary> DesktopAppModel::threadByID(const QString &id) const {
    // The reader may show a reply's conversation that the reads no longer hold.
    return id == openThreadID_ ? openThread() : baseThread(id);
}

QList<ThreadMessage> DesktopAppModel::openThreadMessages() const {
    // Messages follow the triage target, so a running palette command or the selection can decide
    // which thread's messages are shown.
    std::optional<ThreadSummary> thread = triageTarget();
    if (!thread)
        return {};
    return messagesByThread_.value(thread->id);
}

} // namespace kestrevale
