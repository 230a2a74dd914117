/*
 * Tests the pure editing functions used for optimistic triage. `optimisticThread` gives the thread
 * expected after a thread operation or a label operation. `operationLabel` gives an operation's
 * display text. `hidesThread` picks the operations that hide a thread. `labels` removes one label,
 * and `labelForPromptOption` resolves a prompt choice. Each table case starts from `threadWith`
 * and expects only the labels, triage status and unread count to change.
 */
#include "app_model/ThreadTriageEdits.h"

#include <gtest/gtest.h>

namespace kestrevale {
namespace thread_triage_edits_test {

// All other fields get non-default values (subject, snooze, pinned), so an edit that disturbed
// them would fail the equality check. The status defaults to waiting.
ThreadSummary threadWith(QStringList labels, qint64 unread = 0,
                         TriageStatus status = TriageStatus::waiting) {
    ThreadSummary thread;
    thread.id = QStringLiteral("t1");
    thread.linkedAccountID = QStringLiteral("acc-1");
    thread.subject = QStringLiteral("Subject");
    thread.lastMessageAt = QStringLiteral("2026-03-01T12:00:00Z");
    thread.snoozedUntil = QStringLiteral("2026-03-02T09:00:00Z");
    thread.pinned = true;
    thread.labels = std::move(labels);
    thread.unreadCount = unread;
    thread.triageStatus = status;
    return thread;
}

// Read off the table: archive removes every INBOX and sets done. Unarchive appends INBOX only if
// absent and sets pending. Trash drops INBOX without duplicating TRASH. Untrash and unspam turn
// the old label into INBOX without removing duplicates. markUnread adds UNREAD and raises the
// count from 0 to 1 but leaves 3 as 3. markRead removes every UNREAD and sets 0. Star adds STARRED
// only if absent, and unstar removes every copy. markSpam drops INBOX and moves SPAM last.
TEST(ThreadTriageEdits, EachOperationEditsLabelsStatusAndUnreadCountAsGmailWill) {
    using Op = ThreadMutationOperation;
    // Builds a `QStringList` from Latin-1 literals, so the table rows stay short.
    const auto l = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *name : names)
            list.append(QString::fromLatin1(name));
        return list;
    };
    const struct {
        Op operation;
        QStringList before;
        qint64 unreadBefore;
        QStringList after;
        TriageStatus status;
        qint64 unreadAfter;
    } cases[] = {
        {Op::archive, l({"INBOX", "L1", "INBOX"}), 2, l({"L1"}), TriageStatus::done, 2},
        {Op::unarchive, l({"INBOX", "L1"}), 0, l({"INBOX", "L1"}), TriageStatus::pending, 0},
        {Op::unarchive, l({"L1"}), 0, l({"L1", "INBOX"}), TriageStatus::pending, 0},
        {Op::trash, l({"INBOX", "STARRED", "TRASH", "INBOX"}), 0, l({"STARRED", "TRASH"}),
         TriageStatus::done, 0},
        {Op::untrash, l({"TRASH", "INBOX"}), 0, l({"INBOX", "INBOX"}), TriageStatus::pending, 0},
        {Op::markUnread, l({"INBOX"}), 0, l({"INBOX", "UNREAD"}), TriageStatus::waiting, 1},
        {Op::markUnread, l({"UNREAD", "INBOX"}), 3, l({"UNREAD", "INBOX"}), TriageStatus::waiting,
         3},
        {Op::markRead, l({"UNREAD", "INBOX", "UNREAD"}), 3, l({"INBOX"}), TriageStatus::waiting, 0},
        {Op::star, l({"STARRED"}), 0, l({"STARRED"}), TriageStatus::waiting, 0},
        {Op::star, l({"INBOX"}), 0, l({"INBOX", "STARRED"}), TriageStatus::waiting, 0},
        {Op::unstar, l({"STARRED", "INBOX", "STARRED"}), 0, l({"INBOX"}), TriageStatus::waiting, 0},
        {Op::markSpam, l({"SPAM", "INBOX", "L1"}), 0, l({"L1", "SPAM"}), TriageStatus::done, 0},
        {Op::unspam, l({"SPAM", "INBOX"}), 0, l({"INBOX", "INBOX"}), TriageStatus::pending, 0},
    };
    for (const auto &row : cases) {
        // Names the operation and the starting labels, for example "archive on INBOX,L1,INBOX", in
        // any failure inside this row.
        SCOPED_TRACE(rawValue(row.operation).toStdString() + " on " +
                     row.before.join(QLatin1Char(',')).toStdString());
        const ThreadSummary before = threadWith(row.before, row.unreadBefore);
        // Starts from the input, so every field other than the three set below must come through
        // unchanged.
        ThreadSummary expected = before;
        expected.labels = row.after;
        expected.triageStatus = row.status;
        expected.unreadCount = row.unreadAfter;
        EXPECT_EQ(optimisticThread(before, row.operation), expected);
    }
}

TEST(ThreadTriageEdits, LabelsAndHidingFollowTheOperation) {
    EXPECT_EQ(operationLabel(ThreadMutationOperation::markUnread), QStringLiteral("mark unread"));
    EXPECT_EQ(operationLabel(ThreadMutationOperation::markSpam), QStringLiteral("mark spam"));
    EXPECT_EQ(operationLabel(ThreadMutationOperation::archive), QStringLiteral("archive"));
    // Counts the hiding operations over every enum value. Exactly three hide a thread, and they
    // are named below.
    int hiding = 0;
    for (const auto &[operation, raw] : EnumCases<ThreadMutationOperation>::values)
        hiding += hidesThread(operation) ? 1 : 0;
    EXPECT_EQ(hiding, 3);
    EXPECT_TRUE(hidesThread(ThreadMutationOperation::archive));
    EXPECT_TRUE(hidesThread(ThreadMutationOperation::trash));
    EXPECT_TRUE(hidesThread(ThreadMutationOperation::markSpam));
    // Removing "A" drops both of its copies and keeps the rest in order.
    EXPECT_EQ(labels(threadWith({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}),
                     QStringLiteral("A")),
              QStringList{QStringLiteral("B")});
}

// Read off the table: add appends the label only if absent. Remove drops every copy. Move removes
// INBOX and every copy of the label, then appends the label at the end and sets done. For example,
// {L, INBOX, UNREAD, L} becomes {UNREAD, L}.
TEST(ThreadTriageEdits, LabelEditsAddRemoveAndMove) {
    using Op = ThreadLabelMutationOperation;
    const QString l = QStringLiteral("L");
    const QString inbox = QStringLiteral("INBOX");
    const QString unread = QStringLiteral("UNREAD");
    const struct {
        Op operation;
        QStringList before;
        QStringList after;
        TriageStatus status;
    } cases[] = {
        {Op::add, {inbox}, {inbox, l}, TriageStatus::waiting},
        {Op::add, {l, inbox}, {l, inbox}, TriageStatus::waiting},
        {Op::remove, {l, inbox, l}, {inbox}, TriageStatus::waiting},
        {Op::move, {inbox, unread}, {unread, l}, TriageStatus::done},
        {Op::move, {l, inbox, unread, l}, {unread, l}, TriageStatus::done},
    };
    for (const auto &row : cases) {
        ThreadSummary expected = threadWith(row.before);
        // The label edit is applied to the untouched input before `expected` is overwritten.
        const ThreadSummary edited = optimisticThread(expected, l, row.operation);
        expected.labels = row.after;
        expected.triageStatus = row.status;
        EXPECT_EQ(edited, expected) << rawValue(row.operation).toStdString();
    }
}

// Both labels share the id Label_1, so only the "account:id" form tells them apart. A bare id or
// no option at all resolves to nothing.
TEST(ThreadTriageEdits, APromptOptionNamesItsLabelByAccountAndIdentifier) {
    const MailboxLabel first{QStringLiteral("Label_1"), QStringLiteral("acc-1"),
                             QStringLiteral("Work"), QStringLiteral("user")};
    const MailboxLabel second{QStringLiteral("Label_1"), QStringLiteral("acc-2"),
                              QStringLiteral("Home"), QStringLiteral("user")};
    const QList<MailboxLabel> options{first, second};
    EXPECT_EQ(labelForPromptOption(options, QStringLiteral("acc-2:Label_1")), second);
    EXPECT_EQ(labelForPromptOption(options, QStringLiteral("acc-1:Label_1")), first);
    EXPECT_EQ(labelForPromptOption(options, QStringLiteral("Label_1")), std::nullopt);
    EXPECT_EQ(labelForPromptOption(options, std::nullopt), std::nullopt);
}

} // namespace thread_triage_edits_test
} // namespace kestrevale
