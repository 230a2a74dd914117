/*
 * Turns snooze and send-later phrases into an instant. parseRelativeTime trims and lowercases the
 * phrase, then tries fixed phrases, then "in N hour(s)/day(s)", then an internet date-time, and
 * finally falls back to the next hour. PhraseResolver holds the reference second and a
 * LocalCalendar for the zone. It maps each calendar failure to a fallback through value_or.
 */
#include "model/RelativeTime.h"

#include "model/InternetDateTime.h"
#include "model/LocalCalendar.h"

#include <array>
#include <limits>

namespace kestrevale {

namespace {

// An optional sign and ASCII digits, within 64 bits; no blanks, no other digits.
std::optional<qint64> decimalInteger(QStringView text) {
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        position = 1;
    }
    // An empty text or a lone sign has no digits and is rejected.
    if (position == text.size())
        return std::nullopt;
    // Accumulated on the negative side, which holds one value more than the positive side.
    qint64 value = 0;
    for (; position < text.size(); ++position) {
        const char16_t character = text[position].unicode();
        if (character < u'0' || character > u'9')
            return std::nullopt;
        if (__builtin_mul_overflow(value, qint64(10), &value) ||
            __builtin_sub_overflow(value, qint64(character - u'0'), &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // Worked: "12" builds 0, -1, -12 and returns 12. "-9223372036854775808" fits on the negative
    // side and is returned as is. The same digits without a minus land here, because negating the
    // minimum would overflow.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

enum class CountUnit { hours, days };

struct CountPattern {
    QStringView suffix;
    CountUnit unit;
};

constexpr QStringView countPrefix = u"in ";
constexpr std::array<CountPattern, 4> countPatterns{{
    {u" hour", CountUnit::hours},
    {u" hours", CountUnit::hours},
    {u" day", CountUnit::days},
    {u" days", CountUnit::days},
}};

class PhraseResolver {
public:
    PhraseResolver(qint64 now, const QTimeZone &zone) : now_(now), calendar_(zone) {}

    // Now plus some hours, at the start of that hour; the reference time when the sum
    // cannot be formed.
    qint64 hoursAhead(qint64 hours) const {
        const qint64 later = calendar_.addingHours(now_, hours).value_or(now_);
        return calendar_.truncatedToHour(later).value_or(later);
    }

    qint64 daysAhead(qint64 days, int hour) const {
        return calendar_.daysAhead(now_, days, hour, 0).value_or(now_);
    }

    // Today at the hour while that lies ahead, else tomorrow at it.
    qint64 nextAtHour(int hour) const {
        const auto today = calendar_.atHour(now_, hour).value_or(now_);
        // If today's hour cannot be formed, value_or gives now, which is not after now, so
        // tomorrow is used.
        return today > now_ ? today : daysAhead(1, hour);
    }

    qint64 laterToday() const {
        const qint64 inThreeHours = calendar_.addingHours(now_, 3).value_or(now_);
        const int hour = calendar_.hourOfDay(inThreeHours).value_or(0);
        // Worked: at 10:30 three hours on falls in hour 13, so the target is 18:00 today. At 17:00
        // it falls in hour 20, giving 20:00 today. At 22:00 it falls in hour 1, so the target is
        // 18:00, which has passed, giving 18:00 tomorrow.
        return nextAtHour(hour >= 19 ? hour : 18);
    }

    std::optional<qint64> count(const QString &key) const {
        if (!key.startsWith(countPrefix))
            return std::nullopt;
        for (const CountPattern &pattern : countPatterns) {
            // The length check keeps prefix and suffix from overlapping. Suffixes are tried in
            // order, and " day" is not the end of "in 3 days", so only " days" matches there.
            if (!key.endsWith(pattern.suffix) ||
                key.size() < countPrefix.size() + pattern.suffix.size())
                continue;
            const QStringView number =
                QStringView(key)
                    .sliced(countPrefix.size(),
                            key.size() - countPrefix.size() - pattern.suffix.size())
                    .trimmed();
            // The slice was trimmed, so "in  3  days" reads 3; a sign is accepted, so "in -2 days"
            // goes back two days.
            const auto value = decimalInteger(number);
            if (!value)
                continue;
            // Hours land on the start of the hour: "in 3 hours" at 14:20 gives 17:20, truncated to
            // 17:00. Days land at 09:00 local time on the target day.
            return pattern.unit == CountUnit::hours ? hoursAhead(*value) : daysAhead(*value, 9);
        }
        return std::nullopt;
    }

private:
    qint64 now_;
    LocalCalendar calendar_;
};

} // namespace

QString parseRelativeTime(const QString &phrase, const QDateTime &now, const QTimeZone &zone) {
    const PhraseResolver resolver(wholeSecondsSinceEpoch(now), zone);
    const QString key = phrase.trimmed().toLower();

    if (key.isEmpty() || key == u"in 1 hour")
        return formatInternetDateTime(resolver.hoursAhead(1));
    if (key == u"later today")
        return formatInternetDateTime(resolver.laterToday());
    if (key == u"this evening")
        return formatInternetDateTime(resolver.nextAtHour(19));
    if (key == u"tomorrow 9am")
        return formatInternetDateTime(resolver.daysAhead(1, 9));
    if (const auto counted = resolver.count(key))
        return formatInternetDateTime(*counted);
    // Parsed from the original phrase, not the lowered key, then written through the same
    // formatter as every other branch.
    if (const auto instant = parseInternetDateTime(phrase, FractionalSeconds::rejected))
        return formatInternetDateTime(*instant);
    return formatInternetDateTime(resolver.hoursAhead(1));
}

} // namespace kestrevale
