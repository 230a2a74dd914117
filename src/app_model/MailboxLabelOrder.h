#pragma once

#include "model/MailboxLabel.h"

#include <QList>
#include <QString>

#include <functional>

namespace kestrevale {

// Orders every label list the control plane returns: by the display name of the label's account
// (plain, case-sensitive comparison), then by the label's name (the locale's case-insensitive
// collation), then by identifier. A strict weak ordering, so the result does not depend on the
// order the server sent.
class MailboxLabelOrder {
public:
    // Given a linked account's identifier, the name under which its labels are grouped.
    using AccountDisplayName = std::function<QString(const QString &accountID)>;

    static QList<MailboxLabel> sorted(QList<MailboxLabel> labels,
                                      const AccountDisplayName &accountDisplayName);
};

} // namespace kestrevale
