#include "app_model/DerivedThreadList.h"

#include "app_model/ThreadListOrder.h"
#include "app_model/ThreadViewMembership.h"

#include <algorithm>
#include <deque>

namespace kestrevale {

namespace {

const QString allAccounts = QStringLiteral("all");

struct SortEntry {
    const ThreadSummary *thread;
    QStringView time;
    qsizetype baseOrder;
    bool pinned;
};

} // namespace

bool isBlank(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

bool searchResultsShown(const QString &searchQuery,
                        const std::optional<QList<ThreadSummary>> &searchResults) {
    return searchResults.has_value() && !isBlank(searchQuery);
}

bool DerivedThreadList::rebuild(const ThreadListSources &sources) {
    const QList<ThreadSummary> &source =
        searchResultsShown(sources.searchQuery, sources.searchResults) ? *sources.searchResults
                                                                       : sources.threads;

    base_.clear();
    base_.reserve(size_t(source.size()));
    const bool anyOverride = !sources.threadOverrides.isEmpty();
    for (const ThreadSummary &thread : source) {
        if (anyOverride) {
            const auto found = sources.threadOverrides.constFind(thread.id);
            if (found != sources.threadOverrides.cend()) {
                base_.push_back(&found.value());
                continue;
            }
        }
        base_.push_back(&thread);
    }

    const MailboxView &view = sources.selectedMailboxView;
    const bool reminders = view == MailboxView::reminders();
    const bool everyAccount = sources.selectedAccountID == allAccounts;
    const bool anyHidden = !sources.hiddenThreadIDs.isEmpty();
    std::vector<SortEntry> kept;
    kept.reserve(base_.size());
    // Composed forms of the rare times that are not plain ASCII; a deque keeps them in place.
    std::deque<QString> composedTimes;
    for (size_t index = 0; index < base_.size(); ++index) {
        const ThreadSummary &thread = *base_[index];
        if (anyHidden && sources.hiddenThreadIDs.contains(thread.id))
            continue;
        if (!everyAccount && thread.linkedAccountID != sources.selectedAccountID)
            continue;
        if (thread.snoozedUntil && !reminders)
            continue;
        if (!isThreadInView(thread, SystemLabels::of(thread.labels), view, sources.draftThreadIDs))
            continue;
        QString key = messageTimeSortKey(thread.lastMessageAt);
        QStringView time = thread.lastMessageAt;
        if (key.constData() != thread.lastMessageAt.constData()) {
            composedTimes.push_back(std::move(key));
            time = composedTimes.back();
        }
        kept.push_back({&thread, time, qsizetype(index), thread.pinned});
    }

    // Ties fall back to the base order, which makes the sort stable.
    std::sort(kept.begin(), kept.end(), [](const SortEntry &a, const SortEntry &b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        const int byTime = compareMessageTimes(a.time, b.time);
        if (byTime != 0)
            return byTime > 0;
        return a.baseOrder < b.baseOrder;
    });

    QList<ThreadSummary> visible;
    visible.reserve(qsizetype(kept.size()));
    for (const SortEntry &entry : kept)
        visible.append(*entry.thread);

    // Walked backwards so that the first of several threads with one identifier wins.
    positions_.clear();
    positions_.reserve(qsizetype(base_.size()));
    for (qsizetype index = qsizetype(base_.size()) - 1; index >= 0; --index)
        positions_.insert(base_[size_t(index)]->id, Position{index, -1});
    for (qsizetype index = visible.size() - 1; index >= 0; --index)
        positions_[visible.at(index).id].visible = index;

    const bool changed = visible != visible_;
    visible_ = std::move(visible);
    return changed;
}

std::optional<qsizetype> DerivedThreadList::visibleIndexOf(const QString &id) const {
    const auto found = positions_.constFind(id);
    if (found == positions_.cend() || found->visible < 0)
        return std::nullopt;
    return found->visible;
}

const ThreadSummary *DerivedThreadList::baseThread(const QString &id) const {
    const auto found = positions_.constFind(id);
    if (found == positions_.cend())
        return nullptr;
    return base_[size_t(found->base)];
}

QList<ThreadSummary> DerivedThreadList::baseThreads() const {
    QList<ThreadSummary> threads;
    threads.reserve(qsizetype(base_.size()));
    for (const ThreadSummary *thread : base_)
        threads.append(*thread);
    return threads;
}

} // namespace kestrevale
