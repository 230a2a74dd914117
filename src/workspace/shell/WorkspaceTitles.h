#pragma once

#include "model/MailboxView.h"

#include <QString>

namespace kestrevale {

class DesktopAppModel;

// The title of the list being shown: the view's name, or a label's own name.
QString mailboxTitle(const MailboxView &view);
// The account scope being shown: "All mailboxes", else the account's display name.
QString accountScopeTitle(const DesktopAppModel &model);

} // namespace kestrevale
