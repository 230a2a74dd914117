#pragma once

// The internet date-time form of ISO-8601 (2026-12-14T08:30:00Z, 2026-12-14T09:30:00+01:00),
// read and written by hand so that exactly this form is accepted and every computed time is
// written the same way.

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrevale {

enum class FractionalSeconds {
    rejected, // the form of typed phrases: whole seconds only
    accepted, // stored times, which may carry ".000" or any other fraction
};

// The instant the text names, in UTC, or none when the text is not exactly
// date "T" time (with seconds) and "Z" or a numeric offset "+hh:mm"/"-hh:mm". Years 0000 to 9999;
// no surrounding blanks, no date-only or minute-only forms.
std::optional<QDateTime> parseInternetDateTime(QStringView text, FractionalSeconds fraction);

// Seconds since the epoch of the first and last second of the years 0000 to 9999.
inline constexpr qint64 earliestInternetSecond = -62167219200;
inline constexpr qint64 latestInternetSecond = 253402300799;

// Seconds since the epoch, rounded down (towards the past, also before 1970).
qint64 wholeSecondsSinceEpoch(const QDateTime &instant);

// "2026-12-14T08:00:00Z": UTC, whole seconds (rounded down), zone letter Z.
QString formatInternetDateTime(qint64 secondsSinceEpoch);
QString formatInternetDateTime(const QDateTime &instant);

} // namespace kestrevale
