#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace kestrevale {

// The time a snooze or send-later phrase names ("Later today", "in 3 days", "Tomorrow 9am",
// an internet date-time...), as internet date-time text in UTC with whole seconds. Never fails:
// a phrase it cannot read, and arithmetic the calendar cannot carry out, give the start of the
// next hour (or the reference time itself, see the days rule).
QString parseRelativeTime(const QString &phrase, const QDateTime &now,
                          const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace kestrevale
