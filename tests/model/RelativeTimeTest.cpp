/*
 * Tests the parser that turns a short scheduling phrase or an Internet date-time into a UTC
 * timestamp string, along with the Internet date-time reader and writer. Each case builds a
 * wall-clock "now" in a zone with localTime and calls parseRelativeTime with that instant and
 * zone. The result is compared with a UTC string, either written out or produced by formatting an
 * expected local time through localExpectation. Parameterized suites cover the accepted phrases,
 * numeric counts, counts the calendar cannot hold, and Berlin's daylight-saving days. Single tests
 * pin rounding on a repeated hour, a zone with a quarter-hour offset, an invalid zone and the year
 * limits 0000 to 9999.
 */
#include "model/RelativeTime.h"
#include "model/InternetDateTime.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kestrevale;

namespace relative_time_test {

// Default zone for every helper and phrase row; its March and October clock changes drive the
// DaylightSaving rows.
const QTimeZone berlin("Europe/Berlin");

// "2026-03-10T14:20" (or with ":30.999") read as wall-clock time in the zone.
QDateTime localTime(const char *text, const QTimeZone &zone = berlin) {
    // ISODateWithMs lets a row carry milliseconds, which FallbacksWriteWholeSeconds relies on.
    QDateTime dateTime = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    // setTimeZone keeps the parsed date and clock fields and only attaches the zone, so "14:20"
    // stays 14:20 on Berlin's clock (13:20Z in winter).
    dateTime.setTimeZone(zone);
    return dateTime;
}

QString localExpectation(const char *text, const QTimeZone &zone = berlin) {
    // Expectations go through the same UTC formatter as the parser's output, so Berlin's 15:00 on
    // 10 March is compared as "2026-03-10T14:00:00Z".
    return formatInternetDateTime(localTime(text, zone));
}

// Phrases and expectations are wall-clock times in Berlin, now 2026-03-10 14:20 unless stated.
struct PhraseCase {
    const char *phrase;
    const char *expected;
    const char *now = "2026-03-10T14:20";
};

// Lets gtest name a failing row by its phrase and reference time rather than by raw pointer
// values.
void PrintTo(const PhraseCase &value, std::ostream *out) {
    *out << '"' << value.phrase << "\" at " << value.now;
}

class RelativePhrase : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(RelativePhrase, ResolvesInTheLocalZone) {
    const PhraseCase &row = GetParam();
    EXPECT_EQ(parseRelativeTime(QString::fromUtf8(row.phrase), localTime(row.now), berlin),
              localExpectation(row.expected));
}

// The first five rows show the default for empty, blank or unknown phrases: the next whole hour,
// 14:20 -> 15:00, which "In 1 hour" also gives. The "Later today" rows fit the later of 18:00 and
// three hours past the current whole hour: 14:20 gives 18:00, 16:05 gives 19:00, 20:59 gives
// 23:00, and from 21:00 on it moves to 18:00 the next day. "This evening" asked at exactly 19:00
// rolls to tomorrow. Case and outer whitespace are ignored, inner spacing is not.
INSTANTIATE_TEST_SUITE_P(
    FixedPhrases, RelativePhrase,
    ::testing::Values(PhraseCase{"", "2026-03-10T15:00"}, PhraseCase{"   ", "2026-03-10T15:00"},
                      PhraseCase{" \n\t ", "2026-03-10T15:00"},
                      PhraseCase{"In 1 hour", "2026-03-10T15:00"},
                      PhraseCase{"whenever suits", "2026-03-10T15:00"},
                      PhraseCase{"Later today", "2026-03-10T18:00"},
                      PhraseCase{"  LATER TODAY\n", "2026-03-10T18:00"},
                      PhraseCase{"Later today", "2026-03-10T19:00", "2026-03-10T16:05"},
                      PhraseCase{"Later today", "2026-03-10T23:00", "2026-03-10T20:59"},
                      PhraseCase{"Later today", "2026-03-11T18:00", "2026-03-10T21:00"},
                      PhraseCase{"Later today", "2026-03-11T18:00", "2026-03-10T23:30"},
                      PhraseCase{"This evening", "2026-03-10T19:00"},
                      PhraseCase{"This evening", "2026-03-11T19:00", "2026-03-10T19:00"},
                      PhraseCase{"Tomorrow 9am", "2026-03-11T09:00"},
                      PhraseCase{"TOMORROW 9AM", "2026-03-11T09:00"},
                      // Only the exact phrases are understood.
                      PhraseCase{"tomorrow at 9am", "2026-03-10T15:00"},
                      PhraseCase{"tomorrow  9am", "2026-03-10T15:00"},
                      PhraseCase{"Later today 6pm", "2026-03-10T15:00"},
                      PhraseCase{"Next Monday 9am", "2026-03-10T15:00"}));

// Hour counts start from the current whole hour, so at 14:20 "in 0 hours" gives 14:00 and "in -1
// hours" 13:00. Day counts land at 09:00 on the shifted date and cross month ends: 30 April + 2 is
// 2 May, and 28 February 2026 + 1 is 1 March. A sign written directly before the digits is taken,
// but a spaced sign, words, decimals, exponents and other units all fall back to the next hour.
INSTANTIATE_TEST_SUITE_P(
    Counts, RelativePhrase,
    ::testing::Values(
        PhraseCase{"in 2 hours", "2026-03-10T16:00"}, PhraseCase{"in 0 hours", "2026-03-10T14:00"},
        PhraseCase{"in -1 hours", "2026-03-10T13:00"},
        PhraseCase{"in +2 hours", "2026-03-10T16:00"},
        PhraseCase{"in   2   hours", "2026-03-10T16:00"},
        PhraseCase{"IN 2 HOURS", "2026-03-10T16:00"}, PhraseCase{"in 1 day", "2026-03-11T09:00"},
        PhraseCase{"in 0 days", "2026-03-10T09:00"}, PhraseCase{"in -2 days", "2026-03-08T09:00"},
        PhraseCase{"in 2 days", "2026-05-02T09:00", "2026-04-30T10:00"},
        PhraseCase{"in 1 day", "2026-03-01T09:00", "2026-02-28T10:00"},
        // No number between prefix and unit, or not a plain decimal one.
        PhraseCase{"in hour", "2026-03-10T15:00"}, PhraseCase{"in hours", "2026-03-10T15:00"},
        PhraseCase{"in day", "2026-03-10T15:00"}, PhraseCase{"in days", "2026-03-10T15:00"},
        PhraseCase{"in three days", "2026-03-10T15:00"},
        PhraseCase{"in 2.5 hours", "2026-03-10T15:00"},
        PhraseCase{"in - 1 hours", "2026-03-10T15:00"},
        PhraseCase{"in 1e3 hours", "2026-03-10T15:00"},
        PhraseCase{"in \xef\xbc\x93 days", "2026-03-10T15:00"}, // full-width 3
        PhraseCase{"in 2 weeks", "2026-03-10T15:00"}));

// Counts the calendar cannot carry: too big for 64 bits (no number at all), overflowing the
// arithmetic, or leaving the years 0000 to 9999. Hours fall back to the current hour, days to
// the reference time itself.
INSTANTIATE_TEST_SUITE_P(
    HugeCounts, RelativePhrase,
    ::testing::Values(PhraseCase{"in 9223372036854775808 hours", "2026-03-10T15:00"},
                      PhraseCase{"in 9223372036854775807 hours", "2026-03-10T14:00"},
                      PhraseCase{"in -9223372036854775808 hours", "2026-03-10T14:00"},
                      PhraseCase{"in 3000000000000 hours", "2026-03-10T14:00"},
                      PhraseCase{"in -18000000 hours", "2026-03-10T14:00"},
                      PhraseCase{"in 9223372036854775807 days", "2026-03-10T14:20"},
                      PhraseCase{"in -9223372036854775808 days", "2026-03-10T14:20"},
                      PhraseCase{"in 100000000 days", "2026-03-10T14:20"},
                      PhraseCase{"in -800000 days", "2026-03-10T14:20"}));

// Daylight-saving changes in Berlin: 29 March 2026 02:00 -> 03:00, 25 October 03:00 -> 02:00.
INSTANTIATE_TEST_SUITE_P(
    DaylightSaving, RelativePhrase,
    ::testing::Values(PhraseCase{"Tomorrow 9am", "2026-03-29T09:00", "2026-03-28T14:20"},
                      PhraseCase{"in 1 day", "2026-10-26T09:00", "2026-10-25T14:20"},
                      // Hours are elapsed time: 24 hours after Saturday 14:20 is Sunday 15:20.
                      PhraseCase{"in 24 hours", "2026-03-29T15:00", "2026-03-28T14:20"},
                      PhraseCase{"in 1 hour", "2026-03-29T03:00", "2026-03-29T01:20"},
                      PhraseCase{"Later today", "2026-03-29T18:00", "2026-03-29T14:20"}));

TEST(RelativeTime, RepeatedHourRoundsDown) {
    // 00:20Z is 02:20 summer time, the first of the two 02:20s of 25 October.
    const QDateTime firstPass =
        QDateTime::fromString(QStringLiteral("2026-10-25T00:20:00Z"), Qt::ISODate);
    // Rounding 02:20 summer time down gives 02:00 summer time, 00:00Z, not the later 02:00 in
    // winter time.
    EXPECT_EQ(parseRelativeTime(QStringLiteral("in 0 hours"), firstPass, berlin),
              QStringLiteral("2026-10-25T00:00:00Z"));
    // One elapsed hour on from 00:00Z is 01:00Z, which Berlin's clock again shows as 02:00, now in
    // winter time.
    EXPECT_EQ(parseRelativeTime(QStringLiteral("in 1 hour"), firstPass, berlin),
              QStringLiteral("2026-10-25T01:00:00Z"));
}

TEST(RelativeTime, WholeHoursOfTheLocalClock) {
    // Kathmandu is 5:45 ahead of UTC: the next local hour is a quarter past in UTC.
    const QTimeZone kathmandu("Asia/Kathmandu");
    // 14:20 in Kathmandu is 08:35Z.
    const QDateTime now = localTime("2026-03-10T14:20", kathmandu);
    // Local 14:00 is 08:15Z, so one hour on is 09:15Z; rounding on the UTC clock would have given
    // 09:00Z.
    EXPECT_EQ(parseRelativeTime(QStringLiteral("in 1 hour"), now, kathmandu),
              QStringLiteral("2026-03-10T09:15:00Z"));
    // 09:00 in Kathmandu on 11 March, minus 5:45, is 03:15Z.
    EXPECT_EQ(parseRelativeTime(QStringLiteral("tomorrow 9am"), now, kathmandu),
              QStringLiteral("2026-03-11T03:15:00Z"));
}

TEST(RelativeTime, FallbacksWriteWholeSeconds) {
    const QDateTime now = localTime("2026-03-10T14:20:30.999");
    // 100000000 days passes year 9999, so the reference instant comes back: 14:20:30.999 Berlin is
    // 13:20:30.999Z, written without milliseconds and not rounded up to :31.
    EXPECT_EQ(parseRelativeTime(QStringLiteral("in 100000000 days"), now, berlin),
              QStringLiteral("2026-03-10T13:20:30Z"));
}

TEST(RelativeTime, InvalidZoneCountsAsUTC) {
    const QDateTime now =
        QDateTime::fromString(QStringLiteral("2026-03-10T14:20:00Z"), Qt::ISODate);
    // A default-constructed QTimeZone is invalid; the expected 09:00Z shows that wall-clock times
    // are then read and written as UTC.
    EXPECT_EQ(parseRelativeTime(QStringLiteral("tomorrow 9am"), now, QTimeZone()),
              QStringLiteral("2026-03-11T09:00:00Z"));
}

TEST(RelativeTime, EdgesOfTheWritableYears) {
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime now =
        QDateTime::fromString(QStringLiteral("2026-03-10T14:20:00Z"), Qt::ISODate);
    // 9999-12-31 is the last day the written form can hold, so this count lands exactly on it.
    const qint64 daysToLast = QDate(2026, 3, 10).daysTo(QDate(9999, 12, 31));
    // Year 0000 is reached through whichever QDate the calendar accepts: year 0 if it is valid,
    // otherwise -1, the year before year 1.
    const qint64 daysToFirst =
        QDate(2026, 3, 10).daysTo(QDate(0, 1, 1).isValid() ? QDate(0, 1, 1) : QDate(-1, 1, 1));
    const auto days = [&](qint64 count) {
        return parseRelativeTime(QStringLiteral("in %1 days").arg(count), now, utc);
    };
    EXPECT_EQ(days(daysToLast), QStringLiteral("9999-12-31T09:00:00Z"));
    // One day past either edge leaves the writable years, and the days fallback returns the
    // reference time unchanged.
    EXPECT_EQ(days(daysToLast + 1), QStringLiteral("2026-03-10T14:20:00Z"));
    EXPECT_EQ(days(daysToFirst), QStringLiteral("0000-01-01T09:00:00Z"));
    EXPECT_EQ(days(daysToFirst - 1), QStringLiteral("2026-03-10T14:20:00Z"));

    const QDateTime lastHour =
        QDateTime::fromString(QStringLiteral("9999-12-31T23:30:00Z"), Qt::ISODate);
    // The next hour would fall in year 10000, so the hours fallback gives the current whole hour,
    // 23:00.
    EXPECT_EQ(parseRelativeTime(QStringLiteral("in 1 hour"), lastHour, utc),
              QStringLiteral("9999-12-31T23:00:00Z"));
    // Both this and "later today" cross into year 10000 and, unlike hour counts, fall back to the
    // reference instant 23:30 itself.
    EXPECT_EQ(parseRelativeTime(QStringLiteral("tomorrow 9am"), lastHour, utc),
              QStringLiteral("9999-12-31T23:30:00Z"));
    EXPECT_EQ(parseRelativeTime(QStringLiteral("later today"), lastHour, utc),
              QStringLiteral("9999-12-31T23:30:00Z"));
}

// Internet date-times are read from the phrase as typed (untrimmed, case kept).
struct InternetCase {
    const char *phrase;
    const char *expected; // nullptr: the default, 15:00 Berlin
};

void PrintTo(const InternetCase &value, std::ostream *out) {
    *out << '"' << value.phrase << '"';
}

class InternetPhrase : public ::testing::TestWithParam<InternetCase> {};

// An Internet date-time is taken only in its exact form; any deviation makes the whole phrase fall
// back to the next hour.
TEST_P(InternetPhrase, IsReadStrictly) {
    const InternetCase &row = GetParam();
    // A null expectation marks a rejected phrase, so the result must be the default: 15:00 Berlin,
    // which is 14:00Z.
    const QString expected =
        row.expected ? QString::fromLatin1(row.expected) : localExpectation("2026-03-10T15:00");
    EXPECT_EQ(
        parseRelativeTime(QString::fromUtf8(row.phrase), localTime("2026-03-10T14:20"), berlin),
        expected);
}

// Accepted text needs a four-digit year, a real calendar date, seconds, and an offset written as Z
// or ±hh:mm, which is applied: 09:30+01:00 becomes 08:30Z. Rejected text includes fractions,
// surrounding spaces, lowercase T and Z, a space separator, 29 February 2026 (2028 is a leap year,
// 2026 is not), 31 April, month 13, hour 24, minute or second 60, offset 24:00, a leading sign and
// a five-digit year. The last two rows are well formed, but their UTC instants fall before 0000 or
// after 9999.
INSTANTIATE_TEST_SUITE_P(
    Phrases, InternetPhrase,
    ::testing::Values(InternetCase{"2026-12-14T09:30:00+01:00", "2026-12-14T08:30:00Z"},
                      InternetCase{"2026-12-14T08:30:00Z", "2026-12-14T08:30:00Z"},
                      InternetCase{"2020-01-01T00:00:00-05:00", "2020-01-01T05:00:00Z"},
                      InternetCase{"2028-02-29T12:00:00Z", "2028-02-29T12:00:00Z"},
                      InternetCase{"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
                      InternetCase{"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
                      InternetCase{"2026-12-14T09:30:00.000Z", nullptr},
                      InternetCase{" 2026-12-14T09:30:00Z", nullptr},
                      InternetCase{"2026-12-14T09:30:00Z ", nullptr},
                      InternetCase{"2026-12-14t09:30:00z", nullptr},
                      InternetCase{"2026-12-14", nullptr},
                      InternetCase{"2026-12-14T09:30Z", nullptr},
                      InternetCase{"2026-12-14T09:30:00", nullptr},
                      InternetCase{"2026-12-14T09:30:00+0100", nullptr},
                      InternetCase{"2026-12-14T09:30:00+01", nullptr},
                      InternetCase{"2026-12-14 09:30:00Z", nullptr},
                      InternetCase{"2026-02-29T12:00:00Z", nullptr},
                      InternetCase{"2026-04-31T12:00:00Z", nullptr},
                      InternetCase{"2026-13-01T12:00:00Z", nullptr},
                      InternetCase{"2026-12-14T24:00:00Z", nullptr},
                      InternetCase{"2026-12-14T23:60:00Z", nullptr},
                      InternetCase{"2026-12-14T23:59:60Z", nullptr},
                      InternetCase{"2026-12-14T09:30:00+24:00", nullptr},
                      InternetCase{"+2026-12-14T09:30:00Z", nullptr},
                      InternetCase{"20261-12-14T09:30:00Z", nullptr},
                      InternetCase{"\xef\xbc\x92"
                                   "026-12-14T09:30:00Z",
                                   nullptr},
                      // Offsets that carry the instant out of the years the form can write.
                      InternetCase{"0000-01-01T00:30:00+01:00", nullptr},
                      InternetCase{"9999-12-31T23:30:00-01:00", nullptr}));

// With fractions accepted, a fraction changes only the milliseconds: ".000" equals the whole
// second, ".5" gives 500 ms and ".123456789" keeps 123 ms. A dot without digits and a comma
// separator still fail, and the rejected mode refuses any fraction.
TEST(InternetDateTime, FractionsOnlyWhenAccepted) {
    const auto accepted = [](const char *text) {
        return parseInternetDateTime(QString::fromLatin1(text), FractionalSeconds::accepted);
    };
    ASSERT_TRUE(accepted("2026-03-23T14:18:00.000Z"));
    EXPECT_EQ(accepted("2026-03-23T14:18:00.000Z"), accepted("2026-03-23T14:18:00Z"));
    EXPECT_EQ(accepted("2026-03-23T14:18:00.5+01:00")->toMSecsSinceEpoch() % 1000, 500);
    EXPECT_EQ(accepted("2026-03-23T14:18:00.123456789Z")->toMSecsSinceEpoch() % 1000, 123);
    EXPECT_FALSE(accepted("2026-03-23T14:18:00.Z"));
    EXPECT_FALSE(accepted("2026-03-23T14:18:00,5Z"));
    EXPECT_FALSE(parseInternetDateTime(u"2026-03-23T14:18:00.000Z", FractionalSeconds::rejected));
}

TEST(InternetDateTime, FormatsWholeSecondsInUTC) {
    // The integer overload counts seconds from the epoch, so -1 is the last second of 1969.
    EXPECT_EQ(formatInternetDateTime(qint64(0)), QStringLiteral("1970-01-01T00:00:00Z"));
    EXPECT_EQ(formatInternetDateTime(qint64(-1)), QStringLiteral("1969-12-31T23:59:59Z"));
    EXPECT_EQ(formatInternetDateTime(earliestInternetSecond),
              QStringLiteral("0000-01-01T00:00:00Z"));
    EXPECT_EQ(formatInternetDateTime(latestInternetSecond), QStringLiteral("9999-12-31T23:59:59Z"));
    // One millisecond before the epoch is written as 23:59:59, so the dropped milliseconds move
    // the time to the earlier second rather than toward zero.
    EXPECT_EQ(formatInternetDateTime(QDateTime::fromMSecsSinceEpoch(-1, QTimeZone::utc())),
              QStringLiteral("1969-12-31T23:59:59Z"));
    // 09:30:00.750 Berlin winter time is 08:30:00.750Z, and the fraction is dropped.
    EXPECT_EQ(formatInternetDateTime(localTime("2026-12-14T09:30:00.750")),
              QStringLiteral("2026-12-14T08:30:00Z"));
}

} // namespace relative_time_test
