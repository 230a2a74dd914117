/*
 * Checks the pieces a thread row is drawn from. badgeTexts picks a thread's badges,
 * ThreadRowDisplay::make formats its texts and flags once, and ThreadRowLayout::make places each
 * part inside a row rectangle using ThreadRowFonts metrics. The layout test feeds it a display
 * built from the shared inbox fixture and compares rectangles for wide, middle and narrow rows.
 */
#include "ThreadFixtures.h"

#include "workspace/list/ThreadBadges.h"
#include "workspace/list/ThreadRowDisplay.h"
#include "workspace/list/ThreadRowLayout.h"

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace thread_row_test {

struct BadgeCase {
    const char *name;
    QStringList labels;
    TriageStatus status;
    bool pinned;
    bool snoozed;
    QStringList expected;
};

// Upper-case INBOX and UNREAD are skipped wherever they stand, and at most two user labels are
// kept. Status badges follow in the order Waiting, Pinned, Snoozed; pending and done add none.
// Duplicates are dropped by exact, case-sensitive text.
TEST(ThreadBadges, FollowTheLabelAndStatusRules) {
    const QList<BadgeCase> cases{
        {"nothing", {"INBOX", "UNREAD"}, TriageStatus::pending, false, false, {}},
        {"two labels kept, three statuses",
         {"INBOX", "UNREAD", "Label_1", "Label_2", "Label_3"},
         TriageStatus::waiting,
         true,
         true,
         {"Label_1", "Label_2", "Waiting", "Pinned", "Snoozed"}},
        {"system labels skipped wherever they stand",
         {"Label_1", "INBOX", "UNREAD", "Label_2"},
         TriageStatus::done,
         false,
         false,
         {"Label_1", "Label_2"}},
        {"a label spelled like a badge counts once",
         {"Pinned"},
         TriageStatus::pending,
         true,
         false,
         {"Pinned"}},
        {"capitals are a different text",
         {"PINNED"},
         TriageStatus::pending,
         true,
         false,
         {"PINNED", "Pinned"}},
        {"duplicate labels",
         {"Work", "Work", "Home"},
         TriageStatus::pending,
         false,
         false,
         {"Work"}},
        {"lower-case system names are user labels",
         {"inbox"},
         TriageStatus::pending,
         false,
         false,
         {"inbox"}},
    };
    for (const BadgeCase &badgeCase : cases) {
        ThreadSummary thread = inboxThread(QStringLiteral("t"));
        thread.labels = badgeCase.labels;
        thread.triageStatus = badgeCase.status;
        thread.pinned = badgeCase.pinned;
        if (badgeCase.snoozed)
            thread.snoozedUntil = QStringLiteral("2026-03-24T09:00:00Z");
        EXPECT_EQ(badgeTexts(thread), badgeCase.expected) << badgeCase.name;
    }
}

// The automation id is lower-cased, with "_" and "/" turned into "-". Names are trimmed, and a
// missing name falls back to the address's local part, each wrapped in isolate marks. A newline in
// the subject becomes a space. Badge texts are lower-cased, so the label and the pinned status
// each give "pinned".
TEST(ThreadRowDisplay, FormatsOnceWhatTheRowShows) {
    ThreadSummary thread = inboxThread(QStringLiteral("Thread_42/AB"));
    thread.labels = {QStringLiteral("INBOX"), QStringLiteral("PINNED")};
    thread.pinned = true;
    thread.unreadCount = 3;
    thread.participants = {
        MessageParticipant{QStringLiteral("  Ada  "), QStringLiteral("ada@example.com")},
        MessageParticipant{std::nullopt, QStringLiteral("bob@example.com")}};
    thread.subject = QStringLiteral("Two\nlines");
    const ThreadRowDisplay display = ThreadRowDisplay::make(thread);
    EXPECT_EQ(display.automationID, QStringLiteral("inbox.thread.thread-42-ab"));
    EXPECT_EQ(display.participants, QStringLiteral("\u2068Ada\u2069, \u2068bob\u2069"));
    EXPECT_EQ(display.subject, QStringLiteral("Two lines"));
    EXPECT_EQ(display.badges, (QStringList{QStringLiteral("pinned"), QStringLiteral("pinned")}));
    EXPECT_TRUE(display.unread);
    EXPECT_TRUE(display.separatorShown);

    // With no unread messages and a blank snippet, both flags go off. An unparseable time is shown
    // as it stands.
    thread.unreadCount = 0;
    thread.snippet = QStringLiteral(" \n\t ");
    thread.lastMessageAt = QStringLiteral("yesterday-ish");
    const ThreadRowDisplay quiet = ThreadRowDisplay::make(thread);
    EXPECT_FALSE(quiet.unread);
    EXPECT_FALSE(quiet.separatorShown);
    EXPECT_EQ(quiet.time, QStringLiteral("yesterday-ish"));
}

// In a 1400-wide row the background is inset 4 at the sides and 2 at top and bottom, giving 1392
// by 56. The 6-wide dot sits at 18, so the participants start at 32 with a fixed 188. The badge
// starts 10 past them. The time ends at 1400 - 18 - 1, because QRect::right is left + width - 1.
TEST(ThreadRowLayout, FixedPartsKeepTheirRoomAndTheSnippetGivesWayFirst) {
    const ThreadRowFonts fonts;
    ThreadSummary thread = inboxThread(QStringLiteral("t"));
    thread.unreadCount = 1;
    thread.labels = {QStringLiteral("INBOX"), QStringLiteral("Work")};
    thread.subject = QStringLiteral("Quarterly planning review for the whole team");
    thread.snippet = QStringLiteral("Let us meet on Thursday to go through the numbers again");
    const ThreadRowDisplay display = ThreadRowDisplay::make(thread);
    const int subjectWidth = ThreadRowFonts::width(fonts.unreadLeadMetrics, display.subject);
    const int snippetWidth = ThreadRowFonts::width(fonts.snippetMetrics, display.snippet);

    const ThreadRowLayout wide = ThreadRowLayout::make(display, QRect(0, 0, 1400, 60), fonts);
    EXPECT_EQ(wide.background, QRect(4, 2, 1392, 56));
    EXPECT_EQ(wide.dot.size(), QSize(6, 6));
    EXPECT_EQ(wide.dot.left(), 18);
    EXPECT_EQ(wide.dot.center().y(), 29);
    EXPECT_EQ(wide.participants.left(), 18 + 6 + 8);
    EXPECT_EQ(wide.participants.width(), 188);
    ASSERT_EQ(wide.badges.size(), 1);
    EXPECT_EQ(wide.badges[0].left(), wide.participants.right() + 1 + 10);
    EXPECT_EQ(wide.subject.width(), subjectWidth);
    EXPECT_EQ(wide.snippet.width(), snippetWidth);
    EXPECT_EQ(wide.time.right(), 1400 - 18 - 1);

    // Narrower: the snippet shrinks while the subject keeps all of its width.
    const ThreadRowLayout middle = ThreadRowLayout::make(
        display,
        QRect(0, 0, wide.snippet.left() + snippetWidth / 2 + 20 + wide.time.width() + 18, 60),
        fonts);
    EXPECT_EQ(middle.subject.width(), subjectWidth);
    EXPECT_GT(middle.snippet.width(), 0);
    EXPECT_LT(middle.snippet.width(), snippetWidth);

    // Narrower still: no snippet at all, then the subject gives way; participants, the badge
    // and the time never do.
    const ThreadRowLayout narrow = ThreadRowLayout::make(display, QRect(0, 0, 560, 60), fonts);
    EXPECT_EQ(narrow.snippet.width(), 0);
    EXPECT_LT(narrow.subject.width(), subjectWidth);
    EXPECT_EQ(narrow.participants.width(), 188);
    EXPECT_EQ(narrow.badges[0].width(), wide.badges[0].width());
    EXPECT_EQ(narrow.time.width(), wide.time.width());
    EXPECT_LE(narrow.subject.right(), narrow.time.left());

    // Read threads have no dot; the participants start at the inset.
    thread.unreadCount = 0;
    const ThreadRowLayout read =
        ThreadRowLayout::make(ThreadRowDisplay::make(thread), QRect(0, 0, 1400, 60), fonts);
    EXPECT_TRUE(read.dot.isEmpty());
    EXPECT_EQ(read.participants.left(), 18);
}

} // namespace thread_row_test
