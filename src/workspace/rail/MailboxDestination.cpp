/*
 * Names each rail view row for automation and lists the nine fixed mailbox views in the rail's
 * order. Each entry pairs a title and symbol name with the view a click selects and the shortcut
 * command whose key its hover pill shows.
 */
#include "workspace/rail/MailboxDestination.h"

#include "model/AutomationIdentifiers.h"

namespace kestrevale {

// Taken from the command's raw value, not from the title, so retitling a row leaves its identifier
// as it was.
QString MailboxDestination::automationID() const {
    return mailboxDestinationAutomationID(rawValue(shortcutCommandID));
}

// A new list on each call. The rail makes one row per entry in this order and pairs rows with
// entries by index.
QList<MailboxDestination> primaryMailboxDestinations() {
    using ID = ShortcutCommandID;
    return {
        {QStringLiteral("Inbox"), QStringLiteral("tray.full"), MailboxView::inbox(), ID::goToInbox},
        {QStringLiteral("Done"), QStringLiteral("checkmark.circle"), MailboxView::done(),
         ID::goToDone},
        {QStringLiteral("Drafts"), QStringLiteral("square.and.pencil"), MailboxView::drafts(),
         ID::goToDrafts},
        {QStringLiteral("Sent"), QStringLiteral("paperplane"), MailboxView::sent(), ID::goToSent},
        {QStringLiteral("Reminders"), QStringLiteral("clock"), MailboxView::reminders(),
         ID::goToReminders},
        {QStringLiteral("All Mail"), QStringLiteral("archivebox"), MailboxView::allMail(),
         ID::goToAllMail},
        {QStringLiteral("Starred"), QStringLiteral("star"), MailboxView::starred(),
         ID::goToStarred},
        {QStringLiteral("Spam"), QStringLiteral("exclamationmark.bubble"), MailboxView::spam(),
         ID::goToSpam},
        {QStringLiteral("Trash"), QStringLiteral("trash"), MailboxView::trash(), ID::goToTrash},
    };
}

} // namespace kestrevale
