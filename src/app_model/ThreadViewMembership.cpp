/*
 * Decides which mailbox views a thread belongs to and whether the list shows it. SystemLabels::of
 * scans a thread's labels once for the five system labels, isThreadInView combines those flags
 * with snooze and draft state per view, and isThreadVisible adds the hidden-thread, account and
 * snooze rules before asking the view.
 */
#include "app_model/ThreadViewMembership.h"

#include <algorithm>

namespace kestrevale {

namespace {

// Reads as many units of `name` as the label has, so callers must match lengths first; the
// literal's trailing zero is never compared.
template <size_t N> bool is(const QString &label, const char16_t (&name)[N]) {
    const QStringView text = label;
    return std::equal(text.utf16(), text.utf16() + text.size(), name);
}

} // namespace

SystemLabels SystemLabels::of(const QStringList &labels) {
    SystemLabels found;
    // Exact, case-sensitive identifiers, told apart by their length first: this runs for every
    // loaded thread whenever the mailbox is replaced.
    for (const QString &label : labels) {
        // Only lengths 4, 5 and 7 can name a system label; any other label is skipped without a
        // comparison.
        switch (label.size()) {
        case 4:
            found.spam = found.spam || is(label, u"SPAM");
            found.sent = found.sent || is(label, u"SENT");
            break;
        case 5:
            found.inbox = found.inbox || is(label, u"INBOX");
            found.trash = found.trash || is(label, u"TRASH");
            break;
        case 7:
            found.starred = found.starred || is(label, u"STARRED");
            break;
        default:
            break;
        }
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
    // A label view goes by account and label identifier alone, ignoring snooze, trash and spam.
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
        // Done holds threads marked done, and also threads filed nowhere special: not in the
        // inbox, trash, spam, sent or a draft, such as one archived elsewhere.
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
    // A thread of another account shows only when the selection is "all".
    if (rules.selectedAccountID != allAccounts && rules.selectedAccountID != thread.linkedAccountID)
        return false;
    // This also keeps snoozed threads out of label views, which isThreadInView itself lets
    // through.
    if (thread.snoozedUntil && rules.view != MailboxView::reminders())
        return false;
    return isThreadInView(thread, rules.view, rules.draftThreadIDs);
}

QSet<QString> draftThreadIDs(const QList<Draft> &drafts) {
    QSet<QString> ids;
    for (const Draft &draft : drafts) {
        // Drafts without a thread add nothing; several drafts of one thread count once.
        if (draft.threadID)
            ids.insert(*draft.threadID);
    }
    return ids;
}

} // namespace kestrevale
