#pragma once

#include <QString>
#include <QStringView>

namespace kestrevale {

// The order of the thread list: pinned threads first, then the greater last-message time
// first. Times are compared as text (canonically composed, code point by code point), never
// parsed: for ISO-8601 texts of one format that is the chronological order, and two spellings of
// one instant keep a fixed order ("...:00Z" above "...:00.000Z").

// The form of a last-message time that compareMessageTimes() expects: the text itself when it is
// ASCII (no copy), else its canonical composition.
QString messageTimeSortKey(const QString &time);

// Negative when `a` sorts below `b` as text, zero when equal, positive when above. Both must be
// sort keys.
int compareMessageTimes(QStringView a, QStringView b);

} // namespace kestrevale
