/*
 * Tests makeCalendarProposal, which builds a meeting proposal from a thread summary, a clock
 * reading and a time zone. The tests expect the following behaviour. The subject loses one leading
 * exact "Re:" and the whitespace after it. Attendees are the participants' emails in order, with
 * duplicates kept. The meeting starts 24 elapsed hours after now, rounded down to the zone's hour,
 * and lasts 30 minutes. Both times are written as UTC with a trailing Z.
 */
#include "model/CalendarProposalBuilder.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kestrevale;

namespace calendar_proposal_builder_test {

// A fixed zone keeps every expected UTC string independent of the machine's own zone.
const QTimeZone berlin("Europe/Berlin");

// Parses a wall-clock text without offset, then setTimeZone relabels that same date and time as
// Berlin time rather than converting it.
QDateTime berlinTime(const char *text) {
    QDateTime dateTime = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    dateTime.setTimeZone(berlin);
    return dateTime;
}

// Ada appears twice and one participant has no name, so the attendee check shows that duplicates
// and nameless entries both stay.
ThreadSummary thread(const char *subject) {
    return ThreadSummary{
        .id = QStringLiteral("t1"),
        .subject = QString::fromUtf8(subject),
        .snippet = QStringLiteral("Can we lock the numbers?"),
        .participants = {{.name = QStringLiteral("Ada"),
                          .email = QStringLiteral("ada@example.com")},
                         {.name = std::nullopt, .email = QStringLiteral("bob@example.com")},
                         {.name = QStringLiteral("Ada"),
                          .email = QStringLiteral("ada@example.com")}},
    };
}

TEST(CalendarProposal, ThirtyMinutesAtTheTopOfTheHourADayAhead) {
    const CalendarProposal proposal =
        makeCalendarProposal(thread("Re:   Budget"), berlinTime("2026-03-10T10:45:00"), berlin);
    EXPECT_EQ(proposal.title, QStringLiteral("Budget"));
    EXPECT_EQ(proposal.description, QStringLiteral("Can we lock the numbers?"));
    EXPECT_EQ(proposal.attendees,
              (QStringList{"ada@example.com", "bob@example.com", "ada@example.com"}));
    // 10:45 Berlin (UTC+1) plus 24 hours is 10:45 the next day, rounded down to 10:00 Berlin,
    // which is 09:00Z.
    EXPECT_EQ(proposal.startISO, QStringLiteral("2026-03-11T09:00:00Z"));
    EXPECT_EQ(proposal.endISO, QStringLiteral("2026-03-11T09:30:00Z"));
    EXPECT_EQ(proposal.timezone, QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(proposal.location, std::nullopt);
    // Six keys, because a location of nullopt leaves out the location key.
    EXPECT_EQ(encodeJson(proposal).toObject().size(), 6);
}

struct WindowCase {
    const char *now; // Berlin wall-clock time
    const char *start;
    const char *end;
};

// Lets gtest label each parameterized run by its now text instead of a raw byte dump.
void PrintTo(const WindowCase &value, std::ostream *out) {
    *out << value.now;
}

class ProposalWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ProposalWindow, StartsADayLaterRoundedDown) {
    const CalendarProposal proposal =
        makeCalendarProposal(thread("Budget"), berlinTime(GetParam().now), berlin);
    EXPECT_EQ(proposal.startISO, QString::fromLatin1(GetParam().start));
    EXPECT_EQ(proposal.endISO, QString::fromLatin1(GetParam().end));
}

INSTANTIATE_TEST_SUITE_P(
    Times, ProposalWindow,
    ::testing::Values(
        // 23:40 gives 23:00 to 23:30 the next day.
        WindowCase{"2026-03-10T23:40:00", "2026-03-11T22:00:00Z", "2026-03-11T22:30:00Z"},
        WindowCase{"2026-03-10T10:00:00", "2026-03-11T09:00:00Z", "2026-03-11T09:30:00Z"},
        // 24 hours are elapsed time: across the spring change the wall clock moves one hour on.
        WindowCase{"2026-03-28T10:45:00", "2026-03-29T09:00:00Z", "2026-03-29T09:30:00Z"},
        // Leaving the years the form can write falls back to now, still rounded to the hour.
        WindowCase{"9999-12-31T12:40:00", "9999-12-31T11:00:00Z", "9999-12-31T11:30:00Z"}));

// A rule-by-rule check of reply-marker stripping. Case must match exactly, a leading space blocks
// stripping, and Unicode spaces after the marker also go.
TEST(CalendarProposal, OnlyOneLeadingExactReplyMarkerGoes) {
    const QDateTime now = berlinTime("2026-03-10T10:45:00");
    const std::pair<const char *, const char *> rows[] = {
        {"Re: Budget", "Budget"},
        {"Re:Budget", "Budget"},
        {"Re: Re: Budget", "Re: Budget"},
        {"re: Budget", "re: Budget"},
        {"RE: Budget", "RE: Budget"},
        {"Fwd: Re: Budget", "Fwd: Re: Budget"},
        {" Re: Budget", " Re: Budget"},
        {"Re:\u00a0\u2003Budget", "Budget"},
        {"Re:", ""},
        {"", ""},
    };
    for (const auto &[subject, title] : rows)
        EXPECT_EQ(makeCalendarProposal(thread(subject), now, berlin).title,
                  QString::fromUtf8(title))
            << subject;
}

// A default QTimeZone has no id, so the proposal names "UTC". The worked case is 10:45Z plus 24
// hours, floored to 10:00Z.
TEST(CalendarProposal, ZoneWithoutNameIsSentAsUTC) {
    const CalendarProposal proposal = makeCalendarProposal(
        thread("Budget"),
        QDateTime::fromString(QStringLiteral("2026-03-10T10:45:00Z"), Qt::ISODate), QTimeZone());
    EXPECT_EQ(proposal.timezone, QStringLiteral("UTC"));
    EXPECT_EQ(proposal.startISO, QStringLiteral("2026-03-11T10:00:00Z"));
}

TEST(CalendarProposal, ReadsTheClockByDefault) {
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const CalendarProposal proposal = makeCalendarProposal(thread("Budget"));
    const qint64 start = QDateTime::fromString(proposal.startISO, Qt::ISODate).toSecsSinceEpoch();
    // Flooring removes less than an hour, so start lies after before+23h and no later than
    // now+24h.
    EXPECT_GT(start, before + 23 * 3600);
    EXPECT_LE(start, QDateTime::currentSecsSinceEpoch() + 24 * 3600);
    EXPECT_FALSE(proposal.timezone.isEmpty());
}

} // namespace calendar_proposal_builder_test
