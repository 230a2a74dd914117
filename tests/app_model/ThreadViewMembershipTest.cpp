/*
 * Tests which mailbox views take a thread (`isThreadInView`), which threads stay visible once
 * hidden ids, the account filter and snoozing are applied (`isThreadVisible`), and which threads
 * have drafts (`draftThreadIDs`). `membership` turns a thread's membership in ten views into a
 * mask string, so each table row states every view at once.
 */
#include "app_model/ThreadViewMembership.h"

#include <gtest/gtest.h>

namespace kestrevale {
namespace thread_view_membership_test {

using Named = MailboxView::Named;

// A user label of acc-1 with id Label_7. Threads match it through that id among their labels.
const MailboxLabel receipts{QStringLiteral("Label_7"), QStringLiteral("acc-1"),
                            QStringLiteral("Receipts"), QStringLiteral("user")};

// Defaults to a pending, unsnoozed thread of acc-1. A snoozed thread gets a fixed `snoozedUntil`
// time.
ThreadSummary thread(QStringList labels, TriageStatus status = TriageStatus::pending,
                     bool snoozed = false, const QString &account = QStringLiteral("acc-1")) {
    ThreadSummary summary;
    summary.id = QStringLiteral("t1");
    summary.linkedAccountID = account;
    summary.labels = std::move(labels);
    summary.triageStatus = status;
    if (snoozed)
        summary.snoozedUntil = QStringLiteral("2026-03-02T09:00:00Z");
    return summary;
}

// The views a thread belongs to, in the order inbox, done, drafts, sent, reminders, all mail,
// starred, spam, trash, the "Receipts" label of acc-1.
QString membership(const ThreadSummary &summary, bool hasDraft) {
    // The drafts set holds the thread's own id when `hasDraft` is true. This is what puts a thread
    // into the drafts view in these cases.
    const QSet<QString> drafts = hasDraft ? QSet<QString>{summary.id} : QSet<QString>{};
    const MailboxView views[] = {
        Named::inbox,   Named::done,    Named::drafts, Named::sent,  Named::reminders,
        Named::allMail, Named::starred, Named::spam,   Named::trash, MailboxView::label(receipts)};
    QString marks;
    for (const MailboxView &view : views)
        marks += isThreadInView(summary, view, drafts) ? QLatin1Char('x') : QLatin1Char('.');
    return marks;
}

// Worked rows from the table: spam, and starred in trash, join only their own view. Trash marked
// done joins done and trash. A snoozed thread leaves inbox for reminders. An archived pending
// thread counts as done, but not once it has a draft. Lower-case "inbox" is not INBOX. Label_7 on
// acc-2 misses the acc-1 label view.
TEST(ThreadViewMembership, EveryViewTakesTheThreadsOfItsRule) {
    using enum TriageStatus;
    const struct {
        const char *name;
        ThreadSummary summary;
        bool hasDraft;
        const char *views; // inbox done drafts sent reminders all starred spam trash label
    } cases[] = {
        {"plain inbox", thread({"INBOX"}), false, "x....x...."},
        {"inbox and done", thread({"INBOX"}, done), false, "xx...x...."},
        {"archived", thread({}), false, ".x...x...."},
        {"archived with a draft", thread({}), true, "..x..x...."},
        {"archived, done, with a draft", thread({}, done), true, ".xx..x...."},
        {"sent only", thread({"SENT"}), false, "...x.x...."},
        {"sent and done", thread({"SENT"}, done), false, ".x.x.x...."},
        {"starred in inbox", thread({"INBOX", "STARRED"}), false, "x....xx..."},
        {"starred in trash", thread({"TRASH", "STARRED"}), false, "........x."},
        {"trash marked done", thread({"TRASH"}, done), false, ".x......x."},
        {"spam", thread({"SPAM", "INBOX"}), false, ".......x.."},
        {"snoozed in inbox", thread({"INBOX"}, pending, true), false, "....xx...."},
        {"snoozed and done", thread({}, done, true), false, "....xx...."},
        {"labelled", thread({"Label_7", "INBOX"}), false, "x....x...x"},
        {"labelled in trash", thread({"Label_7", "TRASH"}), false, "........xx"},
        {"label of another account", thread({"Label_7"}, pending, false, "acc-2"), false,
         ".x...x...."},
        {"waiting in inbox", thread({"INBOX"}, waiting), false, "x....x...."},
        {"lower-case system label", thread({"inbox"}), false, ".x...x...."},
        {"duplicate labels", thread({"INBOX", "INBOX", "SENT"}), false, "x..x.x...."},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(membership(row.summary, row.hasDraft), QString::fromLatin1(row.views))
            << row.name;
    }
}

// A hidden id, another account or a snooze outside reminders keeps a thread out even when the view
// would take it. A snoozed thread is visible in reminders even when it carries TRASH.
TEST(ThreadViewMembership, VisibilityAppliesHiddenAccountAndSnoozeBeforeTheView) {
    const QSet<QString> noDrafts;
    const QSet<QString> hidden{QStringLiteral("t1")};
    const QSet<QString> nothingHidden;
    const QString all = QStringLiteral("all");
    const QString acc1 = QStringLiteral("acc-1");
    const QString acc2 = QStringLiteral("acc-2");
    const MailboxView inbox = MailboxView::inbox();
    const MailboxView reminders = MailboxView::reminders();
    const struct {
        const char *name;
        ThreadSummary summary;
        // References to the sets, account texts and views declared above. The cases array lives
        // within this test, so the references stay valid.
        const QSet<QString> &hidden;
        const QString &account;
        const MailboxView &view;
        bool visible;
    } cases[] = {
        {"inbox thread", thread({"INBOX"}), nothingHidden, all, inbox, true},
        {"hidden", thread({"INBOX"}), hidden, all, inbox, false},
        {"hidden reminder", thread({}, TriageStatus::pending, true), hidden, all, reminders, false},
        {"its own account", thread({"INBOX"}), nothingHidden, acc1, inbox, true},
        {"another account", thread({"INBOX"}), nothingHidden, acc2, inbox, false},
        {"snoozed outside reminders", thread({"INBOX"}, TriageStatus::pending, true), nothingHidden,
         all, inbox, false},
        {"snoozed in reminders", thread({"TRASH"}, TriageStatus::pending, true), nothingHidden, all,
         reminders, true},
        {"snoozed reminder of another account", thread({}, TriageStatus::pending, true),
         nothingHidden, acc2, reminders, false},
    };
    for (const auto &row : cases) {
        // Rules are built per row, all without drafts.
        const ThreadVisibilityRules rules{row.hidden, row.account, row.view, noDrafts};
        EXPECT_EQ(isThreadVisible(row.summary, rules), row.visible) << row.name;
    }
}

TEST(ThreadViewMembership, DraftThreadsAreTheThreadsDraftsAnswer) {
    const QList<Draft> drafts{{.id = QStringLiteral("d1"), .threadID = QStringLiteral("t1")},
                              {.id = QStringLiteral("d2")},
                              {.id = QStringLiteral("d3"), .threadID = QStringLiteral("t1")},
                              {.id = QStringLiteral("d4"), .threadID = QStringLiteral("t9")}};
    // Drafts without a thread id are skipped, and d1 and d3 both answer t1, so the set holds t1
    // and t9 once each.
    EXPECT_EQ(draftThreadIDs(drafts), (QSet<QString>{QStringLiteral("t1"), QStringLiteral("t9")}));
}

} // namespace thread_view_membership_test
} // namespace kestrevale
