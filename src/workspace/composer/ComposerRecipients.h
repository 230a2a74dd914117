#pragma once

#include <QString>
#include <QStringList>

namespace kestrevale {

// The "To" text as the draft keeps it: the comma-separated pieces, each trimmed, blank ones
// dropped, in the order typed. Duplicates stay and nothing checks that a piece is an address:
// the user may still be typing it.
QStringList composerRecipients(const QString &text);

// The list as the "To" field shows it.
QString composerRecipientsText(const QStringList &recipients);

} // namespace kestrevale
