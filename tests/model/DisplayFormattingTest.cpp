/*
 * Checks the helpers that turn stored strings into screen text: timestamps in a given locale and
 * time zone, participant lines, automation slugs and prefixed automation identifiers, and names
 * stripped of controls and wrapped in direction isolates. Most groups are value-parameterized
 * suites whose rows hold both the input and the expected output. Each row type has a PrintTo
 * overload, so a failing row is named in the output rather than dumped as bytes. Expected strings
 * are decoded from UTF-8. Timestamp output goes through plainBlanks first, so the locale data's
 * choice of space character cannot decide the result.
 */
#include "model/DisplayFormatting.h"
#include "model/AutomationIdentifiers.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kestrevale;

namespace display_formatting_test {

// ICU puts a narrow no-break space before "PM"; compare with a plain blank.
QString plainBlanks(QString text) {
    // Both U+202F and U+00A0 are replaced, so either kind of no-break space in the output matches
    // the ASCII blanks in the expected rows. replace works on the by-value copy, so the caller's
    // string is untouched.
    return text.replace(QChar(0x202f), u' ').replace(QChar(0x00a0), u' ');
}

// One row of the timestamp suite. locale and zone are the names given to QLocale and QTimeZone,
// text is the raw stored string, and the last two fields are the expected full and time-only
// renderings after plainBlanks.
struct TimestampCase {
    const char *locale;
    const char *zone;
    const char *text;
    const char *timestamp;
    const char *timeOfDay;
};

// Gives gtest a readable label for the row; without it a failing parameter would be printed as the
// struct's raw bytes.
void PrintTo(const TimestampCase &value, std::ostream *out) {
    *out << value.locale << ' ' << value.zone << " \"" << value.text << '"';
}

class TimestampDisplay : public ::testing::TestWithParam<TimestampCase> {};

TEST_P(TimestampDisplay, UsesLocaleAndZone) {
    const TimestampCase &row = GetParam();
    const QLocale locale(QString::fromLatin1(row.locale));
    // QTimeZone is built straight from the byte string, so the row's zone must be an identifier
    // the system's time-zone data knows.
    const QTimeZone zone(row.zone);
    const QString text = QString::fromUtf8(row.text);
    // Both helpers get the same text, locale and zone, and the rows expect them to agree on
    // rejection: text that formatTimestamp returns unchanged, formatTimeOfDay returns unchanged as
    // well.
    EXPECT_EQ(plainBlanks(formatTimestamp(text, locale, zone)), QString::fromUtf8(row.timestamp));
    EXPECT_EQ(plainBlanks(formatTimeOfDay(text, locale, zone)), QString::fromUtf8(row.timeOfDay));
}

// Z with and without milliseconds gives the same output. In New York, 02:05:59.999 UTC becomes
// 10:05 PM on the previous day, so the shown day moves back and the seconds are dropped, not
// rounded. Berlin adds an hour on a 24-hour clock. The +02:00 offset makes 09:30 into 07:30 UTC,
// shown as 08:30 London summer time. The later rows are not full timestamps and come back
// unchanged: a word, empty text, a bare date, a leading blank and a dot with no digits.
INSTANTIATE_TEST_SUITE_P(
    Times, TimestampDisplay,
    ::testing::Values(TimestampCase{"en_US", "UTC", "2026-03-23T14:18:00Z", "Mar 23, 2026, 2:18 PM",
                                    "2:18 PM"},
                      TimestampCase{"en_US", "UTC", "2026-03-23T14:18:00.000Z",
                                    "Mar 23, 2026, 2:18 PM", "2:18 PM"},
                      TimestampCase{"en_US", "America/New_York", "2026-03-23T02:05:59.999Z",
                                    "Mar 22, 2026, 10:05 PM", "10:05 PM"},
                      TimestampCase{"de_DE", "Europe/Berlin", "2026-03-23T14:18:00.000Z",
                                    "23.03.2026, 15:18", "15:18"},
                      TimestampCase{"en_GB", "Europe/London", "2026-07-01T09:30:00+02:00",
                                    "1 Jul 2026, 08:30", "08:30"},
                      // Not a time: shown as it came.
                      TimestampCase{"en_US", "UTC", "yesterday", "yesterday", "yesterday"},
                      TimestampCase{"en_US", "UTC", "", "", ""},
                      TimestampCase{"en_US", "UTC", "2026-03-23", "2026-03-23", "2026-03-23"},
                      TimestampCase{"en_US", "UTC", " 2026-03-23T14:18:00Z",
                                    " 2026-03-23T14:18:00Z", " 2026-03-23T14:18:00Z"},
                      TimestampCase{"en_US", "UTC", "2026-03-23T14:18:00.Z",
                                    "2026-03-23T14:18:00.Z", "2026-03-23T14:18:00.Z"}));

// The overload without locale and zone must equal an explicit call with QLocale() and the system
// zone. The second check makes sure the defaults still reformat valid input rather than return the
// text.
TEST(TimestampDisplay, DefaultsToTheUserLocaleAndMachineZone) {
    const QString text = QStringLiteral("2026-03-23T14:18:00.000Z");
    EXPECT_EQ(formatTimestamp(text), formatTimestamp(text, QLocale(), QTimeZone::systemTimeZone()));
    EXPECT_NE(formatTimestamp(text), text);
}

// One row for participantDisplayList: the participants to join and the expected line as UTF-8.
struct ParticipantsCase {
    QList<MessageParticipant> participants;
    const char *expected;
};

// Labels the row by its expected line only, since no printer for QList<MessageParticipant> is
// defined here.
void PrintTo(const ParticipantsCase &value, std::ostream *out) {
    *out << '"' << value.expected << '"';
}

class ParticipantLine : public ::testing::TestWithParam<ParticipantsCase> {};

TEST_P(ParticipantLine, NamesOrLocalParts) {
    EXPECT_EQ(participantDisplayList(GetParam().participants),
              QString::fromUtf8(GetParam().expected));
}

// The name optional is moved into the designated initializer; the email is decoded from UTF-8.
MessageParticipant person(std::optional<QString> name, const char *email) {
    return MessageParticipant{.name = std::move(name), .email = QString::fromUtf8(email)};
}

// A name is trimmed of surrounding blanks and newlines and used if anything remains. A blank or
// absent name falls back to the address's local part, "ada". An empty local part shows the domain
// instead. "@@", "" and an address without '@' are shown as given. Duplicates and order are kept,
// and entries are joined with ", ".
INSTANTIATE_TEST_SUITE_P(
    Lists, ParticipantLine,
    ::testing::Values(ParticipantsCase{{}, ""},
                      ParticipantsCase{
                          {person(QStringLiteral("  Ada Lovelace \n"), "ada@example.com")},
                          "Ada Lovelace"},
                      ParticipantsCase{{person(QStringLiteral("   "), "ada@example.com")}, "ada"},
                      ParticipantsCase{{person(std::nullopt, "ada@example.com")}, "ada"},
                      ParticipantsCase{{person(std::nullopt, "@example.com")}, "example.com"},
                      ParticipantsCase{{person(std::nullopt, "@@")}, "@@"},
                      ParticipantsCase{{person(std::nullopt, "")}, ""},
                      ParticipantsCase{{person(std::nullopt, "no-at-sign")}, "no-at-sign"},
                      ParticipantsCase{{person(QStringLiteral("Ada"), "ada@example.com"),
                                        person(std::nullopt, "bob@example.com"),
                                        person(QStringLiteral("Ada"), "ada@example.com")},
                                       "Ada, bob, Ada"}));

// One row for automationSlug: the identifier and its expected slug, both as UTF-8.
struct SlugCase {
    const char *identifier;
    const char *slug;
};

// Labels a failing row by its input identifier.
void PrintTo(const SlugCase &value, std::ostream *out) {
    *out << '"' << value.identifier << '"';
}

class AutomationSlug : public ::testing::TestWithParam<SlugCase> {};

TEST_P(AutomationSlug, KeepsRunsOfLettersAndNumbers) {
    EXPECT_EQ(automationSlug(QString::fromUtf8(GetParam().identifier)),
              QString::fromUtf8(GetParam().slug));
}

// Text is lowercased, and each run of characters that are neither letters nor digits becomes one
// hyphen. Hyphens at either end are dropped, so "--a  b__" gives "a-b" and pure punctuation gives
// an empty slug. Letters outside ASCII survive, including CJK and ß. A decomposed letter and
// accent give the same slug as the composed form.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, AutomationSlug,
    ::testing::Values(SlugCase{"goToInbox", "gotoinbox"},
                      SlugCase{"switchAccount1", "switchaccount1"},
                      SlugCase{"tomorrow 9am", "tomorrow-9am"}, SlugCase{"msg_42.A", "msg-42-a"},
                      SlugCase{"0F6D2B8A-9C41-4E37-A5D2-7E3B1C9F4A10",
                               "0f6d2b8a-9c41-4e37-a5d2-7e3b1c9f4a10"},
                      SlugCase{"--a  b__", "a-b"}, SlugCase{"", ""}, SlugCase{"?!-_. /", ""},
                      SlugCase{"Café", "café"},
                      // A decomposed accent composes, and gives the same slug.
                      SlugCase{"Cafe\xcc\x81", "café"},
                      // A mark with no composed form stays with its letter.
                      SlugCase{"q\xcc\x81x", "q\xcc\x81x"},
                      SlugCase{"Ünïcödé Straße", "ünïcödé-straße"}, SlugCase{"東京-2", "東京-2"},
                      // Letters beyond the basic plane are letters too (Deseret capital long I).
                      SlugCase{"\xf0\x90\x90\x80-1", "\xf0\x90\x90\xa8-1"}));

// Each builder is a fixed dotted prefix followed by automationSlug of its argument. The URL case
// shows scheme punctuation collapsing into single hyphens. "..." shows that an empty slug leaves
// the prefix with its trailing dot.
TEST(AutomationIdentifiers, PrefixThenSlug) {
    EXPECT_EQ(commandPaletteOptionAutomationID(QStringLiteral("goToInbox")),
              QStringLiteral("overlay.commandPalette.option.gotoinbox"));
    EXPECT_EQ(actionPromptOptionAutomationID(QStringLiteral("tomorrow 9am")),
              QStringLiteral("overlay.actionPrompt.option.tomorrow-9am"));
    EXPECT_EQ(mailboxDestinationAutomationID(QStringLiteral("goToAllMail")),
              QStringLiteral("inbox.mailboxDestination.gotoallmail"));
    EXPECT_EQ(readerSubjectAutomationID(QStringLiteral("ui-thread-alpha")),
              QStringLiteral("inbox.reader.subject.ui-thread-alpha"));
    EXPECT_EQ(readerMessageAutomationID(QStringLiteral("msg_42.A")),
              QStringLiteral("inbox.reader.message.msg-42-a"));
    EXPECT_EQ(readerQuotedHistoryToggleAutomationID(QStringLiteral("ui-message-1a")),
              QStringLiteral("inbox.reader.quotedHistory.toggle.ui-message-1a"));
    EXPECT_EQ(readerQuotedHistoryAutomationID(QStringLiteral("ui-message-1a")),
              QStringLiteral("inbox.reader.quotedHistory.ui-message-1a"));
    EXPECT_EQ(contextLinkAutomationID(QStringLiteral("https://x.example/a")),
              QStringLiteral("inbox.context.link.https-x-example-a"));
    EXPECT_EQ(threadRowAutomationID(QStringLiteral("ui-thread-alpha")),
              QStringLiteral("inbox.thread.ui-thread-alpha"));
    EXPECT_EQ(contextLinkAutomationID(QStringLiteral("...")),
              QStringLiteral("inbox.context.link."));
}


// name labels the row in SCOPED_TRACE; plain is the expected plainName output and blank the
// expected isBlankName result for raw.
struct NameCase {
    const char *name;
    QString raw;
    QString plain;
    bool blank;
};

TEST(NameDisplay, ControlsShowAsNothingAndNamesCannotTurnTheTextAroundThem) {
    const QString tenKilobytes = QString(10 * 1024, QLatin1Char('n'));
    // plainName deletes direction overrides, embeddings, stray isolates and C0/C1 controls,
    // including DEL. CR, LF, tab and U+2028 each become one blank, so "\r\n" gives two. Zero-width
    // characters, right-to-left letters and surrogate-pair emoji are kept. A name counts as blank
    // when only whitespace or zero-width characters remain. The 10 KB row checks that nothing is
    // truncated.
    const NameCase cases[] = {
        {"a right-to-left override", QStringLiteral("\u202Eevil\u202C"), QStringLiteral("evil"),
         false},
        {"stray isolates that would close ours", QStringLiteral("a\u2069b\u2066c\u2068"),
         QStringLiteral("abc"), false},
        {"embeddings", QStringLiteral("\u202Ax\u202By\u202Dz"), QStringLiteral("xyz"), false},
        {"control characters", QStringLiteral("Re\x01\x1b[0m\x7f\u0080port"),
         QStringLiteral("Re[0mport"), false},
        {"line breaks and tabs", QStringLiteral("Two\r\nlines\tand\u2028more"),
         QStringLiteral("Two  lines and more"), false},
        {"zero-width characters stay", QStringLiteral("Pay\u200Bpal\u200D"),
         QStringLiteral("Pay\u200Bpal\u200D"), false},
        {"right-to-left letters stay", QStringLiteral("\u05E9\u05DC\u05D5\u05DD"),
         QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), false},
        {"emoji outside the basic plane", QStringLiteral("\U0001F4E6 Parcels"),
         QStringLiteral("\U0001F4E6 Parcels"), false},
        {"empty", QString(), QString(), true},
        {"blanks", QStringLiteral("  \t "), QStringLiteral("    "), true},
        {"only zero-width and controls", QStringLiteral("\u200B\u202E\u0007\uFEFF"),
         QStringLiteral("\u200B\uFEFF"), true},
        {"10 KB", tenKilobytes, tenKilobytes, false},
    };
    for (const NameCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(plainName(entry.raw), entry.plain);
        // For every row, isolatedName is plainName wrapped in FSI (U+2068) and PDI (U+2069), even
        // when the name is empty. Because stray isolates are removed first, a name cannot close
        // the wrapper early.
        EXPECT_EQ(isolatedName(entry.raw), QChar(0x2068) + entry.plain + QChar(0x2069));
        EXPECT_EQ(isBlankName(entry.raw), entry.blank);
        // "(no name)" replaces the name exactly when isBlankName is true; otherwise the label is
        // plainName.
        EXPECT_EQ(labelDisplayName(entry.raw),
                  entry.blank ? QStringLiteral("(no name)") : entry.plain);
    }
}

TEST(NameDisplay, TheParticipantLineIsolatesEachName) {
    const QList<MessageParticipant> participants{
        person(QStringLiteral("\u202Eevil"), "eve@example.com"),
        person(std::nullopt, "bob@example.com"),
        person(QStringLiteral("\u05D3\u05E0\u05D4"), "dana@example.com")};
    // Each entry, whether a name or the local-part fallback, gets its own isolate, and the
    // separator stays outside. An override in one name is removed and cannot reach the next entry.
    EXPECT_EQ(isolatedParticipantList(participants),
              QStringLiteral("\u2068evil\u2069, \u2068bob\u2069, \u2068\u05D3\u05E0\u05D4\u2069"));
}

} // namespace display_formatting_test
