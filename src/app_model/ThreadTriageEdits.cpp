/*
 * Works out, without touching any state, how a thread's labels, unread count and triage status
 * look after a triage or label action, so the list can change before the server answers. Archive,
 * trash and spam drop "INBOX" and mark the thread done; their reverses add "INBOX" back and mark
 * it pending. It also names operations for display and finds the label behind a prompt option by
 * its account-qualified identifier.
 */
#include "app_model/ThreadTriageEdits.h"

namespace kestrevale {

namespace {

const QString inboxLabel = QStringLiteral("INBOX");
const QString trashLabel = QStringLiteral("TRASH");
const QString spamLabel = QStringLiteral("SPAM");
const QString unreadLabel = QStringLiteral("UNREAD");
const QString starredLabel = QStringLiteral("STARRED");

void appendWhenAbsent(QStringList &labels, const QString &label) {
    if (!labels.contains(label))
        labels.append(label);
}

// Out of the inbox into trash or spam: the folder's label once, at the end.
void moveIntoFolder(ThreadSummary &edited, const QString &folder) {
    // Removing the folder before appending it keeps a single copy at the end: ["INBOX", "TRASH",
    // "X"] moved to trash becomes ["X", "TRASH"].
    edited.labels.removeAll(inboxLabel);
    edited.labels.removeAll(folder);
    edited.labels.append(folder);
    edited.triageStatus = TriageStatus::done;
}

// Out of trash or spam, back to the inbox.
void moveOutOfFolder(ThreadSummary &edited, const QString &folder) {
    edited.labels.removeAll(folder);
    edited.labels.append(inboxLabel);
    edited.triageStatus = TriageStatus::pending;
}

} // namespace

QString operationLabel(ThreadMutationOperation operation) {
    // Underscores in the raw value become spaces, so a raw "mark_unread" reads "mark unread".
    return rawValue(operation).replace(QLatin1Char('_'), QLatin1Char(' '));
}

bool hidesThread(ThreadMutationOperation operation) {
    return operation == ThreadMutationOperation::archive ||
           operation == ThreadMutationOperation::trash ||
           operation == ThreadMutationOperation::markSpam;
}

QStringList labels(const ThreadSummary &thread, const QString &removing) {
    QStringList kept = thread.labels;
    kept.removeAll(removing);
    return kept;
}

ThreadSummary optimisticThread(const ThreadSummary &thread, ThreadMutationOperation operation) {
    ThreadSummary edited = thread;
    switch (operation) {
    case ThreadMutationOperation::archive:
        // Every occurrence of "INBOX" goes; the other labels keep their order.
        edited.labels = labels(thread, inboxLabel);
        edited.triageStatus = TriageStatus::done;
        break;
    case ThreadMutationOperation::unarchive:
        appendWhenAbsent(edited.labels, inboxLabel);
        edited.triageStatus = TriageStatus::pending;
        break;
    case ThreadMutationOperation::trash:
        moveIntoFolder(edited, trashLabel);
        break;
    case ThreadMutationOperation::untrash:
        moveOutOfFolder(edited, trashLabel);
        break;
    case ThreadMutationOperation::markUnread:
        appendWhenAbsent(edited.labels, unreadLabel);
        // A thread already counted unread keeps its count; a read one (count 0) shows one unread
        // message.
        edited.unreadCount = thread.unreadCount >= 1 ? thread.unreadCount : 1;
        break;
    case ThreadMutationOperation::markRead:
        edited.labels.removeAll(unreadLabel);
        edited.unreadCount = 0;
        break;
    case ThreadMutationOperation::star:
        appendWhenAbsent(edited.labels, starredLabel);
        break;
    case ThreadMutationOperation::unstar:
        edited.labels.removeAll(starredLabel);
        break;
    case ThreadMutationOperation::markSpam:
        moveIntoFolder(edited, spamLabel);
        break;
    case ThreadMutationOperation::unspam:
        moveOutOfFolder(edited, spamLabel);
        break;
    }
    return edited;
}

ThreadSummary optimisticThread(const ThreadSummary &thread, const QString &labelID,
                               ThreadLabelMutationOperation operation) {
    ThreadSummary edited = thread;
    switch (operation) {
    case ThreadLabelMutationOperation::add:
        appendWhenAbsent(edited.labels, labelID);
        break;
    case ThreadLabelMutationOperation::remove:
        edited.labels.removeAll(labelID);
        break;
    // Like trashing, but into a user label: out of the inbox, the label once at the end, and the
    // thread marked done.
    case ThreadLabelMutationOperation::move:
        edited.labels.removeAll(labelID);
        edited.labels.removeAll(inboxLabel);
        edited.labels.append(labelID);
        edited.triageStatus = TriageStatus::done;
        break;
    }
    return edited;
}

std::optional<MailboxLabel> labelForPromptOption(const QList<MailboxLabel> &options,
                                                 const std::optional<QString> &activeOptionID) {
    if (!activeOptionID)
        return std::nullopt;
    for (const MailboxLabel &label : options) {
        // Compares the account and identifier joined with ":" against the option; the first match
        // wins, and none matches when no option is active.
        if (label.linkedAccountID + QLatin1Char(':') + label.id == *activeOptionID)
            return label;
    }
    return std::nullopt;
}

} // namespace kestrevale
