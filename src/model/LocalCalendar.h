#pragma once

// Calendar arithmetic in one time zone, on instants counted in whole seconds since the epoch.
// Every operation answers "none" when the calendar cannot form the date: a local time that does
// not exist (a daylight-saving gap), an overflow, or a result outside the years 0000 to 9999,
// which the internet date-time form cannot write. Callers pick their own fallback.

#include <QTimeZone>

#include <optional>

namespace kestrevale {

class LocalCalendar {
public:
    // An invalid zone counts as UTC.
    explicit LocalCalendar(QTimeZone zone);

    const QTimeZone &zone() const { return zone_; }

    // Elapsed time, not wall-clock time: plus 24 hours across a daylight-saving change is not
    // the same wall-clock hour on the next day.
    std::optional<qint64> adding(qint64 instant, qint64 seconds) const;
    std::optional<qint64> addingHours(qint64 instant, qint64 hours) const;

    // The local hour of day (0 to 23) at the instant.
    std::optional<int> hourOfDay(qint64 instant) const;

    // The instant's own day at hour:00:00 local time.
    std::optional<qint64> atHour(qint64 instant, int hour) const;

    // The instant's local day moved by `days` (a negative count goes back) at hour:minute:00.
    std::optional<qint64> daysAhead(qint64 instant, qint64 days, int hour, int minute) const;

    // Minutes and seconds set to zero; never later than the instant, even in the repeated hour
    // when the clocks go back.
    std::optional<qint64> truncatedToHour(qint64 instant) const;

    static bool isWritable(qint64 instant);

private:
    std::optional<QDateTime> local(qint64 instant) const;
    std::optional<qint64> form(const QDate &date, int hour, int minute) const;

    QTimeZone zone_;
};

// The system time zone's IANA identifier, as the control plane takes it; "UTC" when unknown.
QString systemTimeZoneIdentifier();

} // namespace kestrevale
