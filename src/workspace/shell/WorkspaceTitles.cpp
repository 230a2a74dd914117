/*
 * Turns model state into the words the workspace shows as titles. A mailbox view becomes its
 * label's display name or a fixed English name for each named view, and the account scope becomes
 * "All mailboxes" or the selected account's plain display name.
 */
#include "workspace/shell/WorkspaceTitles.h"

#include "app_model/DesktopAppModel.h"
#include "model/DisplayFormatting.h"

namespace kestrevale {

QString mailboxTitle(const MailboxView &view) {
    if (const MailboxLabel *label = view.labelValue())
        return labelDisplayName(label->name);
    // A label wins over the named kind, so named() is dereferenced only when labelValue() is null;
    // a non-label view must therefore carry a named value.
    switch (*view.named()) {
    case MailboxView::Named::inbox:
        return QStringLiteral("Inbox");
    case MailboxView::Named::done:
        return QStringLiteral("Done");
    case MailboxView::Named::drafts:
        return QStringLiteral("Drafts");
    case MailboxView::Named::sent:
        return QStringLiteral("Sent");
    case MailboxView::Named::reminders:
        return QStringLiteral("Reminders");
    case MailboxView::Named::allMail:
        return QStringLiteral("All Mail");
    case MailboxView::Named::starred:
        return QStringLiteral("Starred");
    case MailboxView::Named::spam:
        return QStringLiteral("Spam");
    case MailboxView::Named::trash:
        return QStringLiteral("Trash");
    }
    // Reached only for a named value outside the listed cases, which gives an empty title.
    return {};
}

QString accountScopeTitle(const DesktopAppModel &model) {
    // The id "all" is answered before any lookup, so no display name is asked for it.
    if (model.selectedAccountID() == QLatin1String("all"))
        return QStringLiteral("All mailboxes");
    return plainName(model.accountDisplayName(model.selectedAccountID()));
}

} // namespace kestrevale
