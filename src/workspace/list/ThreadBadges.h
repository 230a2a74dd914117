#pragma once

#include "model/ThreadSummary.h"

#include <QStringList>

namespace kestrevale {

// The pills a thread row shows, in order and as written (the row lower-cases them): at most two
// of its own labels other than "INBOX" and "UNREAD", then "Waiting", "Pinned" and "Snoozed" as
// they apply, each distinct text once.
QStringList badgeTexts(const ThreadSummary &thread);

} // namespace kestrevale
