#pragma once

#include "model/MailboxView.h"
#include "model/ShortcutCommandID.h"

#include <QList>
#include <QString>

namespace kestrevale {

// One row of the rail's "Views" section.
struct MailboxDestination {
    QString title;
    QString systemImage;
    MailboxView view;
    // The command whose key the row's hover pill shows; its name also names the row.
    ShortcutCommandID shortcutCommandID = ShortcutCommandID::goToInbox;

    // "inbox.mailboxDestination." and the command's name as a slug.
    QString automationID() const;

    bool operator==(const MailboxDestination &) const = default;
};

// The nine fixed views, in the rail's order.
QList<MailboxDestination> primaryMailboxDestinations();

} // namespace kestrevale
