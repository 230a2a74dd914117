/*
 * Checks UndoState, the record kept so a thread action can be undone. The tests cover its
 * field-by-field equality, the deadline set by expiryFor and tested by isExpired, the inverse
 * provider request from reversingRequest, and the unsnooze cancel request from snoozeCancellation.
 * A fixed UTC action time and a JSON-decoded sample thread give every test the same start, and
 * archiveUndo builds the state an archive leaves.
 */
#include "model/UndoState.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

using namespace kestrevale;

namespace undo_state_test {

// Every expiry here is measured from this fixed instant, so results do not depend on the clock or
// the local zone.
const QDateTime actionTime = QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());

ThreadSummary sampleThread() {
    return decodeJson<ThreadSummary>(QByteArray(R"({"id":"t1","linkedAccountId":"acc-1",
        "providerThreadId":"gm-1","subject":"Hello","snippet":"Hi","participants":[],
        "unreadCount":0,"messageCount":1,"lastMessageAt":"2026-03-01T09:00:00Z",
        "labels":["INBOX"],"triageStatus":"pending","pinned":false})"));
}

// The archived thread was hidden, its provider undo is an unarchive for the same account and
// thread, and no scheduled action needs cancelling.
UndoState archiveUndo() {
    const ThreadSummary thread = sampleThread();
    return UndoState{
        .threadID = thread.id,
        .operationLabel = QStringLiteral("archive"),
        .expiresAt = UndoState::expiryFor(actionTime),
        .wasHidden = true,
        .originalThread = thread,
        .providerUndo = ThreadMutationRequest{thread.linkedAccountID,
                                              ThreadMutationOperation::unarchive, thread.id},
        .scheduleCancel = std::nullopt,
    };
}

struct ChangeCase {
    const char *name;
    std::function<void(UndoState &)> change;
};

TEST(UndoState, EqualOnlyWhenEveryFieldIs) {
    const UndoState base = archiveUndo();
    const UndoState copy = base;
    EXPECT_EQ(copy, base);

    // The same instant written in another zone is the same expiry.
    UndoState otherZone = base;
    otherZone.expiresAt = base.expiresAt.toTimeZone(QTimeZone("Asia/Kolkata"));
    EXPECT_EQ(otherZone, base);

    // Each row changes exactly one field or nested field, so a field left out of equality makes
    // its row fail. A one-millisecond shift in expiry already counts as different.
    const QList<ChangeCase> cases{
        {"thread", [](UndoState &s) { s.threadID = QStringLiteral("t2"); }},
        {"label", [](UndoState &s) { s.operationLabel = QStringLiteral("trash"); }},
        {"expiry one millisecond later",
         [](UndoState &s) { s.expiresAt = s.expiresAt.addMSecs(1); }},
        {"hidden flag", [](UndoState &s) { s.wasHidden = false; }},
        {"original pinned", [](UndoState &s) { s.originalThread.pinned = true; }},
        {"original snooze", [](UndoState &s) { s.originalThread.snoozedUntil = QString(); }},
        {"no provider undo", [](UndoState &s) { s.providerUndo.reset(); }},
        {"provider undo operation",
         [](UndoState &s) { s.providerUndo->operation = ThreadMutationOperation::archive; }},
        {"provider undo account",
         [](UndoState &s) { s.providerUndo->linkedAccountID = QStringLiteral("acc-2"); }},
        {"schedule cancel added",
         [](UndoState &s) { s.scheduleCancel = snoozeCancellation(s.originalThread); }},
    };
    for (const ChangeCase &row : cases) {
        UndoState changed = base;
        row.change(changed);
        EXPECT_NE(changed, base) << row.name;
    }

    // Nested fields of the cancel request count as well: two snooze undos that differ only in
    // draft ID are not equal.
    UndoState snooze = base;
    snooze.providerUndo.reset();
    snooze.scheduleCancel = snoozeCancellation(base.originalThread);
    UndoState sendLaterCancel = snooze;
    sendLaterCancel.scheduleCancel->draftID = QStringLiteral("d1");
    EXPECT_NE(sendLaterCancel, snooze);
}

// For every operation, the reverse keeps account and thread, changes the operation, and reversing
// twice restores the request. The inverses therefore pair operations with no operation mapping to
// itself; markSpam to unspam is pinned directly.
TEST(UndoState, ReversingRequestKeepsTargetAndInvertsOperation) {
    for (const ThreadMutationOperation operation : allCases<ThreadMutationOperation>()) {
        const ThreadMutationRequest request{QStringLiteral("acc-1"), operation,
                                            QStringLiteral("t1")};
        const ThreadMutationRequest reversed = reversingRequest(request);
        EXPECT_EQ(reversed.linkedAccountID, request.linkedAccountID);
        EXPECT_EQ(reversed.threadID, request.threadID);
        EXPECT_NE(reversed.operation, operation) << rawValue(operation).toStdString();
        EXPECT_EQ(reversingRequest(reversed), request) << rawValue(operation).toStdString();
    }
    EXPECT_EQ(reversingRequest(
                  {QStringLiteral("a"), ThreadMutationOperation::markSpam, QStringLiteral("t")})
                  .operation,
              ThreadMutationOperation::unspam);
}

// The request names only account and thread, and the encoded object omits the absent draft key
// instead of writing it.
TEST(UndoState, SnoozeCancellationNamesTheThreadWithoutDraft) {
    const CancelScheduledActionRequest cancel = snoozeCancellation(sampleThread());
    EXPECT_EQ(cancel,
              (CancelScheduledActionRequest{ScheduledActionType::unsnooze, std::nullopt,
                                            QStringLiteral("acc-1"), QStringLiteral("t1")}));
    EXPECT_EQ(encodeJson(cancel).toObject().keys(),
              (QStringList{QStringLiteral("actionType"), QStringLiteral("linkedAccountId"),
                           QStringLiteral("threadId")}));
}

// The deadline is ten seconds after the action, and expiry holds from that instant on. At 9,999 ms
// the undo is live, at 10,000 ms it has lapsed, and a time before the action is not expired. A
// default-constructed state counts as expired at once.
TEST(UndoState, LapsesTenSecondsAfterTheAction) {
    const UndoState state = archiveUndo();
    struct Row {
        qint64 msecsAfterAction;
        bool expired;
    };
    for (const Row row : {Row{0, false}, Row{9'999, false}, Row{10'000, true}, Row{60'000, true},
                          Row{-5'000, false}}) {
        EXPECT_EQ(state.isExpired(actionTime.addMSecs(row.msecsAfterAction)), row.expired)
            << row.msecsAfterAction;
    }
    EXPECT_TRUE(UndoState{}.isExpired(actionTime));
}

// A lapse clears the held undo only if it still equals the state its timer started for. The older
// state differs from the newer by one millisecond of expiry, so its lapse leaves the newer undo in
// place, and only the newer lapse clears it.
TEST(UndoState, OlderLapseLeavesNewerUndoInPlace) {
    const UndoState older = archiveUndo();
    UndoState newer = older;
    newer.expiresAt = UndoState::expiryFor(actionTime.addMSecs(1));
    std::optional<UndoState> held = newer;

    // The lapse timer of the older action fires with its own copy.
    const auto lapse = [&held](const UndoState &startedFor) {
        if (held == startedFor)
            held.reset();
    };
    lapse(older);
    EXPECT_EQ(held, newer);
    lapse(newer);
    EXPECT_EQ(held, std::nullopt);
}

} // namespace undo_state_test
