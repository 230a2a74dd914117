#include "app_model/DesktopAppModel.h"

#include "model/DisplayFormatting.h"
#include "services/DesktopError.h"
#include "services/rest/SupabaseClient.h"

#include <QDebug>
#include <QSettings>

#include <algorithm>

namespace kestrevale {

void DesktopAppModel::shortcutLog(const QString &line) const {
    if (verboseShortcutLogging_)
        qInfo().noquote() << QStringLiteral("[desktop-model] ") + line;
}

void DesktopAppModel::reconcileSelection() {
    const ThreadRows &visible = *visibleThreadRows();
    // A composer holding a draft is the user's work: whatever the lists do, it stays open, and a
    // reply keeps its conversation in the reader as last read until the user sends, discards or
    // closes it. The reader then follows the list again.
    const bool keepsReader = composerDraft_.has_value();
    if (visible.isEmpty()) {
        setSelectedThreadID(std::nullopt);
        if (!keepsReader)
            setOpenThreadID(std::nullopt);
        updateDerivedModeState();
        syncOpenPaletteToCatalog();
        return;
    }
    // The top of the list, not the neighbour of a thread that went away: the mutations pick
    // the neighbour themselves before they reconcile.
    if (!selectedThreadID_ || !visibleThreadIndex(*selectedThreadID_))
        setSelectedThreadID(visible.at(0).id);
    if (openThreadID_ && !keepsReader && !visibleThreadIndex(*openThreadID_)) {
        setOpenThreadID(std::nullopt);
        setSchedulePanelOpen(false);
        setSchedulePreview(std::nullopt);
        handBackFocus({FocusedZone::reader}, DesktopFocusTarget::threadList);
    }
    updateDerivedModeState();
    syncOpenPaletteToCatalog();
}

bool DesktopAppModel::isThreadAtHand(const QString &threadID) const {
    return openThreadID_ == threadID || visibleThreadIndex(threadID).has_value();
}

bool DesktopAppModel::isOpenThreadOutOfView() const {
    return openThreadID_ && !visibleThreadIndex(*openThreadID_);
}

void DesktopAppModel::setSelectedThread(std::optional<QString> id) {
    recordAutomationRoute(QStringLiteral("model:setSelectedThread:") +
                          id.value_or(QStringLiteral("none")));
    setSelectedThreadID(id);
    // While a draft is open the reader stays on the thread it answers.
    if (openThreadID_ && !composerDraft_) {
        setOpenThreadID(id);
        updateDerivedModeState();
        if (id)
            checkConversationReadWhole(*id);
    }
    loadThreadMessagesIfNeeded();
}

void DesktopAppModel::moveSelection(int delta) {
    const ThreadRows &visible = *visibleThreadRows();
    if (visible.isEmpty())
        return;
    const std::optional<ThreadSummary> current = selectedThread();
    // A selection outside the visible list (hidden, or of another view) counts from the top.
    const qsizetype currentIndex = visibleThreadIndex(current->id).value_or(0);
    const qsizetype nextIndex =
        std::clamp<qsizetype>(currentIndex + qsizetype(delta), 0, visible.size() - 1);
    const QString next = visible.at(nextIndex).id;

    if (verboseShortcutLogging_) {
        shortcutLog(QStringLiteral("moveSelection delta=%1 current=%2 next=%3")
                        .arg(delta)
                        .arg(selectedThreadID_.value_or(QStringLiteral("nil")), next));
    }
    setSelectedThreadID(next);
    recordAutomationRoute(QStringLiteral("model:moveSelection:") + next);
    if (openThreadID_ && !composerDraft_) {
        setOpenThreadID(next);
        checkConversationReadWhole(next);
    }
    loadThreadMessagesIfNeeded();
}

void DesktopAppModel::openSelectedThread() {
    const std::optional<ThreadSummary> thread = selectedThread();
    if (!thread)
        return;
    setSelectedThreadID(thread->id);
    setOpenThreadID(thread->id);
    setCommandPaletteOpen(false);
    // The reader takes the keyboard as it comes (the window's home while a conversation is
    // open), also from a prompt that closes now. A request for what the prompt came over would
    // stay pending behind the reader and take the keyboard from wherever the user has put it
    // once the list is back (a read closing the reader).
    closeActionPrompt(false);
    setStatusMessage(QStringLiteral("Opened ") + plainName(thread->subject) + QLatin1Char('.'));
    setActiveFocusTarget(std::nullopt);
    setFocusedZone(FocusedZone::reader);
    updateDerivedModeState();
    checkConversationReadWhole(thread->id);
    loadThreadMessagesIfNeeded();
}

void DesktopAppModel::checkConversationReadWhole(const QString &threadID) {
    // Read whole before, it may have changed since in ways no notice told of (or one told of
    // while it was not shown): it is checked as after a notice.
    if (isConversationComplete(threadID))
        markConversationChanged(threadID);
}

void DesktopAppModel::returnToInbox() {
    setOpenThreadID(std::nullopt);
    setComposerDraft(std::nullopt);
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);
    requestFocus(DesktopFocusTarget::threadList);
    setStatusMessage(QStringLiteral("Returned to inbox."));
    updateDerivedModeState();
}

void DesktopAppModel::selectMailboxView(const MailboxView &view) {
    setSelectedMailboxView(view);
    if (view.isLabel())
        setMailboxLabelsExpanded(true);
    setActionPromptKind(std::nullopt);
    setActionPromptQuery({});
    setActiveActionPromptOptionID(std::nullopt);
    setActionPromptTargetThreadID(std::nullopt);
    setOpenThreadID(std::nullopt);
    setComposerDraft(std::nullopt);
    reconcileSelection();
    setStatusMessage(mailboxViewStatusMessage(view));
    requestFocus(DesktopFocusTarget::threadList);
}

QString DesktopAppModel::mailboxViewStatusMessage(const MailboxView &view) {
    if (const MailboxLabel *label = view.labelValue())
        return QStringLiteral("Showing ") + labelDisplayName(label->name) + QLatin1Char('.');
    switch (*view.named()) {
    case MailboxView::Named::inbox:
        return QStringLiteral("Showing inbox.");
    case MailboxView::Named::done:
        return QStringLiteral("Showing done.");
    case MailboxView::Named::drafts:
        return QStringLiteral("Showing drafts.");
    case MailboxView::Named::sent:
        return QStringLiteral("Showing sent.");
    case MailboxView::Named::reminders:
        return QStringLiteral("Showing reminders.");
    case MailboxView::Named::allMail:
        return QStringLiteral("Showing all mail.");
    case MailboxView::Named::starred:
        return QStringLiteral("Showing starred.");
    case MailboxView::Named::spam:
        return QStringLiteral("Showing spam.");
    case MailboxView::Named::trash:
        return QStringLiteral("Showing trash.");
    }
    return {};
}

void DesktopAppModel::selectAccount(const QString &accountID) {
    const ThreadListBatch batch(*this);
    setSelectedAccountID(accountID);
    setCommandPaletteOpen(false);
    setActionPromptKind(std::nullopt);
    setActionPromptQuery({});
    setActiveActionPromptOptionID(std::nullopt);
    setActionPromptTargetThreadID(std::nullopt);
    setComposerDraft(std::nullopt);
    setOpenThreadID(std::nullopt);
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);
    // Labels belong to one account.
    if (selectedMailboxView_.isLabel())
        setSelectedMailboxView(MailboxView::inbox());
    setStatusMessage(accountID == allAccounts ? QStringLiteral("Showing all mail.")
                                              : QStringLiteral("Mailbox switched."));
    const quint64 load = ++accountLabelLoad_;
    if (session_)
        loadAccountLabels(*session_, load);
    else
        setMailboxLabels({});
    reconcileSelection();
    updateDerivedModeState();
    requestFocus(DesktopFocusTarget::threadList);
}

QCoro::Task<> DesktopAppModel::loadAccountLabels(SupabaseSession session, quint64 load) {
    const Alive self(this);
    const quint64 epoch = sessionEpoch_;
    QList<MailboxLabel> labels;
    try {
        labels = co_await loadMailboxLabels(std::move(session));
    } catch (const std::exception &) {
        // A failed load shows no labels rather than another account's.
        labels.clear();
    }
    // A later switch (or another session) owns the label list now.
    if (!self || load != accountLabelLoad_ || epoch != sessionEpoch_)
        co_return;
    setMailboxLabels(std::move(labels));
}

void DesktopAppModel::focusSearch() {
    setOpenThreadID(std::nullopt);
    setComposerDraft(std::nullopt);
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);
    updateDerivedModeState();
    requestFocus(DesktopFocusTarget::searchField);
}

void DesktopAppModel::hideMailboxRail() {
    shortcutLog(QStringLiteral("hideMailboxRail"));
    recordAutomationRoute(QStringLiteral("model:hideMailboxRail"));
    setNavRailExpanded(false);
    userDefaults_->setValue(QString::fromLatin1(navRailExpandedKey), false);
    requestFocus(DesktopFocusTarget::threadList);
}

void DesktopAppModel::revealMailboxRail() {
    shortcutLog(QStringLiteral("revealMailboxRail"));
    recordAutomationRoute(QStringLiteral("model:revealMailboxRail"));
    setNavRailExpanded(true);
    userDefaults_->setValue(QString::fromLatin1(navRailExpandedKey), true);
}

QCoro::Task<> DesktopAppModel::loadThreadMessagesIfNeeded() {
    const Alive self(this);
    const std::optional<SupabaseSession> session = co_await currentSession();
    if (!self || !session)
        co_return;
    const quint64 epoch = sessionEpoch_;
    // Resolved after the wait: a burst of moves loads the thread they end on.
    std::optional<ThreadSummary> thread = triageTarget();
    if (!thread)
        co_return;
    const QString id = thread->id;
    keepConversation(id);
    // One read per thread at a time: the moves of a burst that end on one thread share it.
    if (const auto known = conversationReads_.constFind(id);
        known != conversationReads_.cend() && (known->complete || known->running))
        co_return;
    ConversationRead &read = conversationReads_[id];
    read.run = ++conversationReadRuns_;
    read.running = true;
    co_await readConversation(id, read.run, epoch);
}

void DesktopAppModel::retryThreadMessages() {
    loadThreadMessagesIfNeeded();
}

void DesktopAppModel::setIncompleteMessageThread(const QString &threadID, bool incomplete) {
    if (incompleteMessageThreadIDs_.contains(threadID) == incomplete)
        return;
    if (incomplete)
        incompleteMessageThreadIDs_.insert(threadID);
    else
        incompleteMessageThreadIDs_.remove(threadID);
    emit incompleteMessageThreadIDsChanged();
}

} // namespace kestrevale
