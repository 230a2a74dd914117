#include "model/LocalCalendar.h"

#include "model/InternetDateTime.h"

namespace kestrevale {

namespace {

// Wider than the whole writable range, so anything beyond is an overflow, and small enough
// that QDate's own arithmetic never comes near its limits.
constexpr qint64 maximumDayShift = 10000LL * 366;

} // namespace

LocalCalendar::LocalCalendar(QTimeZone zone)
    : zone_(zone.isValid() ? std::move(zone) : QTimeZone::utc()) {}

bool LocalCalendar::isWritable(qint64 instant) {
    return instant >= earliestInternetSecond && instant <= latestInternetSecond;
}

std::optional<qint64> LocalCalendar::adding(qint64 instant, qint64 seconds) const {
    qint64 result = 0;
    if (__builtin_add_overflow(instant, seconds, &result) || !isWritable(result))
        return std::nullopt;
    return result;
}

std::optional<qint64> LocalCalendar::addingHours(qint64 instant, qint64 hours) const {
    qint64 seconds = 0;
    if (__builtin_mul_overflow(hours, qint64(3600), &seconds))
        return std::nullopt;
    return adding(instant, seconds);
}

std::optional<QDateTime> LocalCalendar::local(qint64 instant) const {
    if (!isWritable(instant))
        return std::nullopt;
    QDateTime dateTime = QDateTime::fromSecsSinceEpoch(instant, zone_);
    if (!dateTime.isValid())
        return std::nullopt;
    return dateTime;
}

std::optional<qint64> LocalCalendar::form(const QDate &date, int hour, int minute) const {
    if (!date.isValid())
        return std::nullopt;
    const QDateTime dateTime(date, QTime(hour, minute), zone_);
    // Qt marks a wall-clock time inside a daylight-saving gap invalid.
    if (!dateTime.isValid())
        return std::nullopt;
    const qint64 instant = dateTime.toSecsSinceEpoch();
    if (!isWritable(instant))
        return std::nullopt;
    return instant;
}

std::optional<int> LocalCalendar::hourOfDay(qint64 instant) const {
    const auto dateTime = local(instant);
    if (!dateTime)
        return std::nullopt;
    return dateTime->time().hour();
}

std::optional<qint64> LocalCalendar::atHour(qint64 instant, int hour) const {
    const auto dateTime = local(instant);
    if (!dateTime)
        return std::nullopt;
    return form(dateTime->date(), hour, 0);
}

std::optional<qint64> LocalCalendar::daysAhead(qint64 instant, qint64 days, int hour,
                                               int minute) const {
    if (days > maximumDayShift || days < -maximumDayShift)
        return std::nullopt;
    const auto dateTime = local(instant);
    if (!dateTime)
        return std::nullopt;
    return form(dateTime->date().addDays(days), hour, minute);
}

std::optional<qint64> LocalCalendar::truncatedToHour(qint64 instant) const {
    const auto dateTime = local(instant);
    if (!dateTime)
        return std::nullopt;
    // Stepping back by the minutes and seconds shown on the clock lands on the start of the
    // same local hour; forming "hh:00" anew could pick the other occurrence of a repeated hour.
    const QTime time = dateTime->time();
    const qint64 candidate = instant - (time.minute() * 60 + time.second());
    const auto start = local(candidate);
    if (!start || start->date() != dateTime->date() || start->time() != QTime(time.hour(), 0))
        return std::nullopt;
    return candidate;
}

QString systemTimeZoneIdentifier() {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(id);
}

} // namespace kestrevale
