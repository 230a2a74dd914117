#pragma once

#include "model/CalendarProposal.h"
#include "model/ThreadSummary.h"

#include <QDateTime>
#include <QTimeZone>

namespace kestrevale {

// A 30-minute meeting about the thread with its participants, starting at the top of the hour a
// day from now. Times in UTC with whole seconds; the zone identifier names the local zone ("UTC"
// when the machine's has no name). No location.
CalendarProposal makeCalendarProposal(const ThreadSummary &thread,
                                      const QDateTime &now = QDateTime::currentDateTimeUtc(),
                                      const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace kestrevale
