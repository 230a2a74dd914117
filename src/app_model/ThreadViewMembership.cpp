#include "app_model/ThreadViewMembership.h"

namespace kestrevale {

namespace {

const QString allAccounts = QStringLiteral("all");

} // namespace

SystemLabels SystemLabels::of(const QStringList &labels) {
    SystemLabels found;
    for (const QString &label : labels) {
        // Exact, case-sensitive identifiers; user labels never collide with these.
        if (label == u"INBOX")
            found.inbox = true;
        else if (label == u"TRASH")
            found.trash = true;
        else if (label == u"SPAM")
            found.spam = true;
        else if (label == u"SENT")
            found.sent = true;
        else if (label == u"STARRED")
            found.starred = true;
    }
    return found;
}

bool isThreadInView(const ThreadSummary &thread, const MailboxView &view,
                    const QSet<QString> &draftThreadIDs) {
    return isThreadInView(thread, SystemLabels::of(thread.labels), view, draftThreadIDs);
}

bool isThreadInView(const ThreadSummary &thread, const SystemLabels &labels,
                    const MailboxView &view, const QSet<QString> &draftThreadIDs) {
    const bool snoozed = thread.snoozedUntil.has_value();
    const bool binned = labels.trash || labels.spam;
    if (const MailboxLabel *label = view.labelValue()) {
        // Labels belong to one account; another account may use the same identifier.
        return thread.linkedAccountID == label->linkedAccountID &&
               thread.labels.contains(label->id);
    }
    switch (*view.named()) {
    case MailboxView::Named::inbox:
        return labels.inbox && !binned && !snoozed;
    case MailboxView::Named::done:
        if (snoozed)
            return false;
        return thread.triageStatus == TriageStatus::done ||
               (!labels.inbox && !binned && !labels.sent && !draftThreadIDs.contains(thread.id));
    case MailboxView::Named::drafts:
        return draftThreadIDs.contains(thread.id);
    case MailboxView::Named::sent:
        return labels.sent;
    case MailboxView::Named::reminders:
        return snoozed;
    case MailboxView::Named::allMail:
        return !binned;
    case MailboxView::Named::starred:
        return labels.starred && !binned;
    case MailboxView::Named::spam:
        return labels.spam;
    case MailboxView::Named::trash:
        return labels.trash;
    }
    return false;
}

bool isThreadVisible(const ThreadSummary &thread, const ThreadVisibilityRules &rules) {
    if (rules.hiddenThreadIDs.contains(thread.id))
        return false;
    if (rules.selectedAccountID != allAccounts && rules.selectedAccountID != thread.linkedAccountID)
        return false;
    if (thread.snoozedUntil && rules.view != MailboxView::reminders())
        return false;
    return isThreadInView(thread, rules.view, rules.draftThreadIDs);
}

QSet<QString> draftThreadIDs(const QList<Draft> &drafts) {
    QSet<QString> ids;
    for (const Draft &draft : drafts) {
        if (draft.threadID)
            ids.insert(*draft.threadID);
    }
    return ids;
}

} // namespace kestrevale
