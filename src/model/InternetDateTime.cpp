/*
 * Reads and writes the internet date-time form with its own fixed-width parser and calendar
 * arithmetic instead of QDate. Parsing walks the text once through a Cursor, checks the range of
 * each field, turns the date into a day count with daysFromCivil and subtracts the offset.
 * Formatting splits the seconds with floorDivide and turns the days back into a date with
 * civilFromDays.
 */
#include "model/InternetDateTime.h"

#include <QTimeZone>

namespace kestrevale {

namespace {

// Proleptic Gregorian day arithmetic with ISO year numbering (year 0 exists); QDate has no
// year 0, and these stay exact for every year the form can spell.
constexpr qint64 daysFromCivil(qint64 year, int month, int day) {
    // The count starts each year in March, so a leap day falls at its end. For 1970-01-01: year
    // becomes 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 * 146097 + 135080
    // - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 first makes the division round down, so year -1 lands in era -1 rather than
    // era 0.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    qint64 year;
    int month;
    int day;
};

constexpr CivilDate civilFromDays(qint64 days) {
    days += 719468;
    // Adding 719468 makes day 0 the 1st of March of year 0, where the count in daysFromCivil
    // starts.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // The corrections take out the leap days: dayOfEra 1460, the leap day that closes the fourth
    // March-based year of the era, gives (1460 - 1) / 365 = 3, not 4.
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(0, 1, 1) * 86400 == earliestInternetSecond);
static_assert(daysFromCivil(10000, 1, 1) * 86400 - 1 == latestInternetSecond);

// Rounds towards minus infinity, so times before 1970 fall into the right second and day.
constexpr qint64 floorDivide(qint64 value, qint64 divisor) {
    // Division truncates towards zero, so a negative remainder takes one off: floorDivide(-1,
    // 86400) is -1.
    const qint64 quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

constexpr bool isLeapYear(qint64 year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(qint64 year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; the parser checks that before calling.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads fixed-width ASCII digits; QChar::isDigit would also take other scripts' digits.
class Cursor {
public:
    explicit Cursor(QStringView text) : text_(text) {}

    // Moves the position only on success; a one-digit month, as in 2026-1-05, fails on the dash.
    std::optional<int> digits(int count) {
        if (position_ + count > text_.size())
            return std::nullopt;
        int value = 0;
        for (int index = 0; index < count; ++index) {
            const char16_t character = text_[position_ + index].unicode();
            if (character < u'0' || character > u'9')
                return std::nullopt;
            value = value * 10 + (character - u'0');
        }
        position_ += count;
        return value;
    }

    bool literal(char16_t expected) {
        if (position_ >= text_.size() || text_[position_].unicode() != expected)
            return false;
        ++position_;
        return true;
    }

    std::optional<char16_t> peek() const {
        if (position_ >= text_.size())
            return std::nullopt;
        return text_[position_].unicode();
    }

    // Milliseconds of a fraction of any length (the digits after the third are dropped).
    std::optional<int> fraction() {
        int milliseconds = 0;
        int count = 0;
        while (position_ < text_.size()) {
            const char16_t character = text_[position_].unicode();
            if (character < u'0' || character > u'9')
                break;
            if (count < 3)
                milliseconds = milliseconds * 10 + (character - u'0');
            ++count;
            ++position_;
        }
        if (count == 0)
            return std::nullopt;
        // Short fractions scale up: ".5" gives 500 and ".05" gives 50.
        for (int padding = count; padding < 3; ++padding)
            milliseconds *= 10;
        return milliseconds;
    }

    bool atEnd() const { return position_ == text_.size(); }

private:
    QStringView text_;
    qsizetype position_ = 0;
};

} // namespace

std::optional<QDateTime> parseInternetDateTime(QStringView text, FractionalSeconds fraction) {
    Cursor cursor(text);
    // The widths are fixed, so a year before 1000 needs its leading zeros.
    const auto year = cursor.digits(4);
    if (!year || !cursor.literal(u'-'))
        return std::nullopt;
    const auto month = cursor.digits(2);
    if (!month || *month < 1 || *month > 12 || !cursor.literal(u'-'))
        return std::nullopt;
    const auto day = cursor.digits(2);
    // daysInMonth rejects 29 February outside leap years, so 2100-02-29 fails and 2000-02-29
    // passes.
    if (!day || *day < 1 || *day > daysInMonth(*year, *month) || !cursor.literal(u'T'))
        return std::nullopt;
    const auto hour = cursor.digits(2);
    if (!hour || *hour > 23 || !cursor.literal(u':'))
        return std::nullopt;
    const auto minute = cursor.digits(2);
    if (!minute || *minute > 59 || !cursor.literal(u':'))
        return std::nullopt;
    const auto second = cursor.digits(2);
    // A leap second written as 60 is refused.
    if (!second || *second > 59)
        return std::nullopt;

    int milliseconds = 0;
    // At the end of the text peek yields nullopt, which is unequal to '.', so parsing goes on to
    // the zone, where a missing Z or offset fails.
    if (cursor.peek() == u'.') {
        if (fraction == FractionalSeconds::rejected)
            return std::nullopt;
        cursor.literal(u'.');
        const auto parsed = cursor.fraction();
        if (!parsed)
            return std::nullopt;
        milliseconds = *parsed;
    }

    int offsetSeconds = 0;
    if (!cursor.literal(u'Z')) {
        int sign = 0;
        if (cursor.literal(u'+'))
            sign = 1;
        else if (cursor.literal(u'-'))
            sign = -1;
        else
            return std::nullopt;
        const auto offsetHours = cursor.digits(2);
        if (!offsetHours || *offsetHours > 23 || !cursor.literal(u':'))
            return std::nullopt;
        const auto offsetMinutes = cursor.digits(2);
        if (!offsetMinutes || *offsetMinutes > 59)
            return std::nullopt;
        // +01:00 gives 3600, which is subtracted below, so 09:30:00+01:00 becomes 08:30:00 UTC.
        offsetSeconds = sign * (*offsetHours * 3600 + *offsetMinutes * 60);
    }
    if (!cursor.atEnd())
        return std::nullopt;

    const qint64 seconds = daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 +
                           *minute * 60 + *second - offsetSeconds;
    // An offset can carry the first or last hours of the range into a year the form cannot
    // write back.
    if (seconds < earliestInternetSecond || seconds > latestInternetSecond)
        return std::nullopt;
    // The milliseconds are added after the range check, so the result stays at most 999 ms past
    // latestInternetSecond.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + milliseconds, QTimeZone::utc());
}

QString formatInternetDateTime(qint64 secondsSinceEpoch) {
    // -1 gives day -1 and secondOfDay 86399, which is written as 1969-12-31T23:59:59Z.
    const qint64 days = floorDivide(secondsSinceEpoch, 86400);
    const qint64 secondOfDay = secondsSinceEpoch - days * 86400;
    const CivilDate date = civilFromDays(days);
    const QChar zero(u'0');
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(date.year, 4, 10, zero)
        .arg(date.month, 2, 10, zero)
        .arg(date.day, 2, 10, zero)
        .arg(secondOfDay / 3600, 2, 10, zero)
        .arg(secondOfDay / 60 % 60, 2, 10, zero)
        .arg(secondOfDay % 60, 2, 10, zero);
}

qint64 wholeSecondsSinceEpoch(const QDateTime &instant) {
    // Flooring keeps -1 ms in second -1 instead of rounding it up to the epoch.
    return floorDivide(instant.toMSecsSinceEpoch(), 1000);
}

QString formatInternetDateTime(const QDateTime &instant) {
    return formatInternetDateTime(wholeSecondsSinceEpoch(instant));
}

} // namespace kestrevale
