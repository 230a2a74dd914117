// The rules of one draft's line, read without any network: what a keystroke, a send, a discard
// and a failure do to the queue, and what of it survives the local file and a restart.

#include "app_model/DraftLine.h"
#include "app_model/EndedDrafts.h"
#include "app_model/UnsavedDraftFile.h"
#include "model/Json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrevale::testing {
namespace draft_line_state_test {

using Kind = DraftOperation::Kind;

// Every draft here is the same reply d1 in thread t1 with only the text varying, so each edit
// reads as a newer version of one draft.
Draft draftWith(const QString &text) {
    return Draft{.id = QStringLiteral("d1"),
                 .userID = QStringLiteral("u1"),
                 .linkedAccountID = QStringLiteral("acc-1"),
                 .threadID = QStringLiteral("t1"),
                 .mode = DraftMode::reply,
                 .plainTextBody = text};
}

// Reduces the pending queue to its operation kinds, in queue order, which is the form the tables
// compare.
QList<Kind> kinds(const DraftLine &line) {
    QList<Kind> result;
    for (const DraftOperation &operation : line.pending())
        result.append(operation.kind);
    return result;
}

// Each row runs its steps on a fresh line whose draft starts empty, then compares the queued
// kinds. startNext marks the front operation as out, so a later edit queues a new save behind it
// instead of changing the one already sent.
TEST(DraftLineState, TheQueueKeepsTheOrderMadeAndNoMoreThanItNeeds) {
    const struct {
        const char *name;
        std::function<void(DraftLine &)> steps;
        QList<Kind> queued;
    } cases[] = {
        {"keys while nothing is out share one save",
         [](DraftLine &line) {
             // With nothing out, the two edits fold into the single waiting save.
             line.edit(draftWith(QStringLiteral("a")));
             line.edit(draftWith(QStringLiteral("ab")));
         },
         {Kind::save}},
        {"keys while a save is out wait behind it in one save",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
             // The first save is now out, so the next two edits gather into one new save behind
             // it.
             line.startNext();
             line.edit(draftWith(QStringLiteral("ab")));
             line.edit(draftWith(QStringLiteral("abc")));
         },
         {Kind::save, Kind::save}},
        {"keys after Send are saved after the send",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
             // The send goes behind the save, and an edit after it opens a fresh save behind the
             // send. The send thus carries only the text it was pressed with.
             line.queueLeaving(DraftOperation::of(Kind::send));
             line.edit(draftWith(QStringLiteral("ab")));
         },
         {Kind::save, Kind::send, Kind::save}},
        {"a discard drops what waits and queues the cancellation and the delete",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
             line.startNext();
             line.edit(draftWith(QStringLiteral("ab")));
             line.queueLeaving(DraftOperation::of(Kind::send));
             // The discard drops the waiting save and the send but keeps the save already out,
             // then queues a cancellation and a delete. The edit after the discard adds nothing.
             line.discard(true);
             line.edit(draftWith(QStringLiteral("abc")));
         },
         {Kind::save, Kind::cancelSchedule, Kind::remove}},
        {"a failed save drops the send that needed it and stays first",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
             line.queueLeaving(DraftOperation::of(Kind::send));
             line.startNext();
             // The failed save stays first for another try, and the send queued before it started
             // is dropped with it.
             line.failFront();
         },
         {Kind::save}},
        {"a send asked while the save is out waits for a try of its own",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
             line.startNext();
             line.queueLeaving(DraftOperation::of(Kind::send));
             // The send was queued after the save went out, so it survives that save's first
             // failure and gets one try of its own.
             line.failFront();
         },
         {Kind::save, Kind::send}},
        {"and is dropped when that try fails too",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
             line.startNext();
             line.queueLeaving(DraftOperation::of(Kind::send));
             line.failFront();
             line.startNext();
             // The second failure drops that send as well, leaving only the save.
             line.failFront();
         },
         {Kind::save}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        DraftLine line(draftWith(QString()));
        row.steps(line);
        EXPECT_EQ(kinds(line), row.queued);
    }
}

// After a failure, waitToRetry holds the line so startNext returns nothing until retryNow. A
// refusal holds the line until the next edit clears it.
TEST(DraftLineState, AnOutageWaitsForItsRetryAndARefusalForTheNextEdit) {
    DraftLine line(draftWith(QString()));
    line.edit(draftWith(QStringLiteral("a")));
    ASSERT_TRUE(line.startNext());
    line.failFront();
    line.waitToRetry();
    // A key during the wait carries its text in the waiting save and moves nothing.
    line.edit(draftWith(QStringLiteral("ab")));
    EXPECT_TRUE(line.waitingToRetry());
    // The failure count stays at one through the wait; the edit does not reset it.
    EXPECT_EQ(line.failures(), 1);
    EXPECT_FALSE(line.startNext());
    line.retryNow();
    ASSERT_TRUE(line.startNext());
    // The retried save carries the newest version, including the text typed during the wait.
    EXPECT_EQ(line.savingVersion(), line.version());

    line.refuseFront(QStringLiteral("not linked"));
    EXPECT_FALSE(line.startNext());
    // A refused save still counts as unacknowledged work, so it is kept even though nothing runs.
    EXPECT_TRUE(line.hasUnacknowledgedWork());
    line.edit(draftWith(QStringLiteral("abc")));
    EXPECT_FALSE(line.refusal());
    ASSERT_TRUE(line.startNext());
    line.takeFront();
    // Only acknowledging the version that was saved clears the unacknowledged work.
    line.acknowledgeSave(line.version());
    EXPECT_FALSE(line.hasUnacknowledgedWork());
}

// After a refusal, pressing send or schedule makes the refused save eligible once more. If that
// save is refused again, refuseFront returns the dropped leaving operation so the caller can
// report it, and the save waits for another edit.
TEST(DraftLineState, ASendOrSchedulePressedBehindARefusedSaveAsksForItAgainFirst) {
    for (const Kind leaving : {Kind::send, Kind::schedule}) {
        SCOPED_TRACE(leaving == Kind::send ? "send" : "schedule");
        DraftLine line(draftWith(QString()));
        line.edit(draftWith(QStringLiteral("a")));
        ASSERT_TRUE(line.startNext());
        line.refuseFront(QStringLiteral("not linked"));
        line.queueLeaving(DraftOperation::of(leaving));
        EXPECT_EQ(kinds(line), (QList<Kind>{Kind::save, leaving}));
        // The save asked for again carries the current version.
        const DraftOperation *again = line.startNext();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->kind, Kind::save);
        EXPECT_EQ(again->version, line.version());
        // Refused again: the press ends with it, and the save waits for the next ask.
        const QList<DraftOperation> dropped = line.refuseFront(QStringLiteral("not linked"));
        ASSERT_EQ(dropped.size(), 1);
        EXPECT_EQ(dropped.first().kind, leaving);
        EXPECT_EQ(kinds(line), QList<Kind>{Kind::save});
        EXPECT_FALSE(line.hasSendQueued());
        EXPECT_FALSE(line.startNext());
    }
}

// finishSent ends the line for good: edits and queueSave after it queue nothing, no work is left
// and nothing starts.
TEST(DraftLineState, AnAcknowledgedSendFinishesTheDraftForGood) {
    DraftLine line(draftWith(QString()));
    line.edit(draftWith(QStringLiteral("a")));
    line.queueLeaving(DraftOperation::of(Kind::send));
    line.edit(draftWith(QStringLiteral("ab")));
    line.finishSent();
    line.edit(draftWith(QStringLiteral("abc")));
    line.queueSave();
    EXPECT_TRUE(line.finished());
    EXPECT_TRUE(line.pending().isEmpty());
    EXPECT_FALSE(line.hasUnacknowledgedWork());
    EXPECT_FALSE(line.startNext());
}

// Two lines are written to the file and read back as a restart would read them. wentOut's send was
// started after its save was acknowledged, and more text was typed afterwards. neverWent has a
// schedule and a send queued behind a save that never started.
TEST(DraftLineState, ARestartSettlesASendThatWentOutAndKeepsASendThatDidNotBehindItsSave) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const UnsavedDraftFile file(dir.path());

    DraftLine wentOut(draftWith(QStringLiteral("sent text")));
    wentOut.edit(draftWith(QStringLiteral("sent text")));
    wentOut.queueLeaving(DraftOperation::of(Kind::send));
    wentOut.startNext(); // the save
    wentOut.takeFront();
    wentOut.acknowledgeSave(wentOut.version());
    // The send is out when the file is written, so after the restart it is unknown whether it
    // went.
    ASSERT_TRUE(wentOut.startNext()); // the send
    wentOut.edit(draftWith(QStringLiteral("sent text, and more")));

    Draft other = draftWith(QStringLiteral("pressed while offline"));
    other.id = QStringLiteral("d2");
    DraftLine neverWent(other);
    neverWent.edit(other);
    DraftOperation schedule = DraftOperation::of(Kind::schedule);
    schedule.scheduleInput = QStringLiteral("Tomorrow 9am");
    neverWent.queueLeaving(schedule);
    neverWent.queueLeaving(DraftOperation::of(Kind::send));

    // The user id given to write must match the one given to read for the lines to come back.
    ASSERT_TRUE(file.write(QStringLiteral("u1"), {wentOut, neverWent}));
    UnsavedDraftFile::Contents kept = file.read(QStringLiteral("u1"));
    ASSERT_FALSE(kept.unusable);
    ASSERT_EQ(kept.lines.size(), 2);
    QList<QList<DraftOperation>> dropped;
    for (DraftLine &line : kept.lines)
        dropped.append(line.resumeAfterRestart());

    // The newest text survives. The send is kept first only so it can be settled, and the later
    // text's save waits behind it. The send is not flagged as pressed before the restart because
    // it had already gone out.
    EXPECT_EQ(kept.lines[0].newest().plainTextBody, QStringLiteral("sent text, and more"));
    EXPECT_EQ(kinds(kept.lines[0]), (QList<Kind>{Kind::send, Kind::save}));
    EXPECT_TRUE(kept.lines[0].settlingSend());
    EXPECT_FALSE(kept.lines[0].hasSendPressedBeforeRestart());
    EXPECT_TRUE(dropped[0].isEmpty());
    // The send pressed goes after the save of the text it was pressed with; the schedule, whose
    // time was said from its press, is dropped and returned for the user to be told.
    EXPECT_EQ(kinds(kept.lines[1]), (QList<Kind>{Kind::save, Kind::send}));
    EXPECT_FALSE(kept.lines[1].settling());
    EXPECT_TRUE(kept.lines[1].hasSendPressedBeforeRestart());
    ASSERT_EQ(dropped[1].size(), 1);
    EXPECT_EQ(dropped[1][0].kind, Kind::schedule);
    // The save goes first and carries the text as it stood when the send was pressed.
    DraftOperation *next = kept.lines[1].startNext();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->kind, Kind::save);
    EXPECT_EQ(kept.lines[1].savingDraft().plainTextBody, QStringLiteral("pressed while offline"));
    kept.lines[1].takeFront();
    kept.lines[1].acknowledgeSave(kept.lines[1].savingVersion());
    next = kept.lines[1].startNext();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->kind, Kind::send);
    // The flag marks this send as one the user pressed in an earlier run.
    EXPECT_TRUE(next->pressedBeforeRestart);

    // Went out once it was taken up again: at the start after, it is settled, never sent again.
    std::optional<DraftLine> again = DraftLine::fromJson(kept.lines[1].toJson());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->resumeAfterRestart().isEmpty());
    EXPECT_EQ(kinds(*again), QList<Kind>{Kind::send});
    EXPECT_TRUE(again->settlingSend());
    // Nothing starts while that send is being settled.
    EXPECT_FALSE(again->startNext());
}

// A schedule that is out when the program ends is kept after the restart to be settled, not
// counted as a send, and may be held. Nothing starts while it settles.
TEST(DraftLineState, ARestartSettlesAScheduleThatWentOutAndMayBeHeld) {
    DraftLine line(draftWith(QStringLiteral("later")));
    line.edit(draftWith(QStringLiteral("later")));
    line.queueLeaving(DraftOperation::of(Kind::schedule));
    line.startNext(); // the save
    line.takeFront();
    line.acknowledgeSave(line.version());
    ASSERT_TRUE(line.startNext()); // the schedule

    std::optional<DraftLine> kept = DraftLine::fromJson(line.toJson());
    ASSERT_TRUE(kept);
    kept->resumeAfterRestart();
    EXPECT_EQ(kinds(*kept), QList<Kind>{Kind::schedule});
    EXPECT_TRUE(kept->settling());
    EXPECT_FALSE(kept->settlingSend());
    EXPECT_TRUE(kept->scheduleMayBeHeld());
    EXPECT_FALSE(kept->startNext());
    // A discard waits for the verdict, then calls the schedule off and deletes.
    kept->discard(false);
    EXPECT_EQ(kinds(*kept), (QList<Kind>{Kind::schedule, Kind::cancelSchedule, Kind::remove}));
}

// A file without a format field is read as the first format, where the drafts are plain draft
// objects. Each comes back as a line with unsaved text and one save queued. A format number above
// formatVersion makes the whole file unusable.
TEST(DraftLineState, TheFileReadsTheFirstFormatAndRefusesANewerOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const UnsavedDraftFile file(dir.path());
    const QString path = file.path(QStringLiteral("u1"));
    // put overwrites the user's file with raw JSON, going around write, so the test controls
    // exactly what the file holds.
    const auto put = [&](const QJsonObject &root) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(root).toJson());
    };

    put(QJsonObject{{QStringLiteral("userId"), QStringLiteral("u1")},
                    {QStringLiteral("drafts"),
                     QJsonArray{encodeJson(draftWith(QStringLiteral("typed offline")))}}});
    const UnsavedDraftFile::Contents older = file.read(QStringLiteral("u1"));
    ASSERT_FALSE(older.unusable);
    ASSERT_EQ(older.lines.size(), 1);
    EXPECT_EQ(older.lines[0].newest().plainTextBody, QStringLiteral("typed offline"));
    EXPECT_TRUE(older.lines[0].hasUnsavedText());
    EXPECT_EQ(kinds(older.lines[0]), QList<Kind>{Kind::save});

    put(QJsonObject{{QStringLiteral("format"), UnsavedDraftFile::formatVersion + 1},
                    {QStringLiteral("userId"), QStringLiteral("u1")},
                    {QStringLiteral("lines"), QJsonArray{}}});
    EXPECT_TRUE(file.read(QStringLiteral("u1")).unusable);
}

// Each row starts a request in run "a" at wentOut, round-trips the line through JSON and a
// restart, and expects exactly one request recorded as possibly still out since wentOut. Whether
// the next operation must wait for it depends on what follows. A save of the same text needs no
// wait; newer text or a delete does, unless the request was answered or has timed out.
TEST(DraftLineState, AfterARestartOnlyWhatARequestStillOutCouldUndoWaitsForIt) {
    const QDateTime wentOut = QDateTime::currentDateTimeUtc();
    // Starts the line's front operation as the run "a" would, at `wentOut`.
    const auto start = [&](DraftLine &line) {
        // startNext here also records run "a". startedAt is then overwritten with wentOut so the
        // check below can compare it exactly.
        DraftOperation *front = line.startNext(1, QStringLiteral("a"));
        ASSERT_TRUE(front);
        front->startedAt = wentOut;
    };
    const auto newerText = [&](DraftLine &line) {
        start(line);
        line.edit(draftWith(QStringLiteral("one two")));
    };
    const struct {
        const char *name;
        std::function<void(DraftLine &)> beforeTheEnd;
        // The run whose requests have all answered, and the time before which requests have
        // timed out, when the line is taken up.
        QString answeredRun;
        QDateTime timedOutBefore;
        bool waits;
    } cases[] = {
        {"a save of the text the request carried", start, {}, {}, false},
        {"newer text than the request carried", newerText, {}, {}, true},
        {"a delete after the save",
         [&](DraftLine &line) {
             start(line);
             line.discard(false);
         },
         {},
         {},
         true},
        {"a send pressed while the save was out: the save of the same text goes first",
         [&](DraftLine &line) {
             start(line);
             line.queueLeaving(DraftOperation::of(Kind::send));
         },
         {},
         {},
         false},
        {"the delete after a cancellation of a schedule",
         [&](DraftLine &line) {
             line.startNext();
             line.takeFront();
             line.acknowledgeSave(line.version());
             line.discard(true);
             start(line);
         },
         {},
         {},
         false},
        {"newer text, the request answered in the run that sent it",
         newerText,
         QStringLiteral("a"),
         {},
         false},
        {"newer text, the request past its time-out", newerText, {}, wentOut.addSecs(1), false},
    };
    // Each line begins with a save of "one" queued; start sends it out and the row's steps go on
    // from there.
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        DraftLine line(draftWith(QStringLiteral("one")));
        line.edit(draftWith(QStringLiteral("one")));
        row.beforeTheEnd(line);
        std::optional<DraftLine> kept = DraftLine::fromJson(line.toJson());
        ASSERT_TRUE(kept);
        kept->resumeAfterRestart();
        ASSERT_EQ(kept->requestsMayBeOut().size(), 1);
        EXPECT_EQ(kept->requestsMayBeOut()[0].since, wentOut);
        // What a later write of the file keeps, and the next start reads.
        kept = DraftLine::fromJson(kept->toJson());
        ASSERT_TRUE(kept);
        // A request answered in run "a", or started before the time-out point, no longer holds the
        // next operation back. The default point, a minute before wentOut, releases nothing. For
        // example, wentOut plus one second releases the request started at wentOut.
        kept->forgetRequestsMayBeOut(row.answeredRun, row.timedOutBefore.isValid()
                                                          ? row.timedOutBefore
                                                          : wentOut.addSecs(-60));
        EXPECT_EQ(kept->nextWaitsForRequestMayBeOut(), row.waits);
        // Pending operations and a request that may still be out both count as unacknowledged
        // work.
        EXPECT_EQ(kept->hasUnacknowledgedWork(),
                  !kept->requestsMayBeOut().isEmpty() || !kept->pending().isEmpty());
    }

    // The second format said when, not what: whatever follows waits.
    DraftLine line(draftWith(QStringLiteral("one")));
    line.edit(draftWith(QStringLiteral("one")));
    QJsonObject older = line.toJson();
    // requestOutSince holds seconds since the epoch as a double, the field the second format
    // wrote.
    older.insert(QStringLiteral("requestOutSince"), wentOut.toMSecsSinceEpoch() / 1000.0);
    std::optional<DraftLine> kept = DraftLine::fromJson(older);
    ASSERT_TRUE(kept);
    kept->resumeAfterRestart();
    // With only a time and no record of what the request carried, the next operation waits
    // whatever it is.
    EXPECT_TRUE(kept->nextWaitsForRequestMayBeOut());
}

// Each ended draft carries the work number given by acknowledge. confirmGone counts only reads
// begun after the end. prune removes a draft once it is confirmed gone and no earlier read is
// still open. Past keptDays, prune removes every entry.
TEST(DraftLineState, EndedDraftsAreKeptUntilAReadBegunAfterTheirEndNoLongerHoldsThem) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    BackendWorkNumbers work;
    EndedDrafts ended;
    const BackendWorkNumbers::Number before = work.beginRead();
    ended.end(QStringLiteral("sent"), now, work.acknowledge());
    ended.end(QStringLiteral("lingering"), now, work.acknowledge());
    // A read begun before the ends says nothing of them.
    EXPECT_FALSE(ended.confirmGone(before, {}, work, now));
    const BackendWorkNumbers::Number after = work.beginRead();
    // lingering is still among the read's rows, so only sent is confirmed gone.
    ended.confirmGone(after, {QStringLiteral("lingering")}, work, now);
    work.endRead(after);
    // Confirmed gone, but the earlier read may still show it.
    EXPECT_TRUE(ended.contains(QStringLiteral("sent")));
    work.endRead(before);
    // With the earlier read ended, prune drops sent and reports a change.
    EXPECT_TRUE(ended.prune(work, now));
    EXPECT_FALSE(ended.contains(QStringLiteral("sent")));
    EXPECT_TRUE(ended.contains(QStringLiteral("lingering")));
    // Past the bound, even a row the backend keeps shows again.
    EXPECT_TRUE(ended.prune(work, now.addDays(EndedDrafts::keptDays + 1)));
    EXPECT_TRUE(ended.isEmpty());
}

// Ended drafts are written per user, and a read drops any older than keptDays. The stored work
// number does not come back: endedAt reads 0 after the file is read.
TEST(DraftLineState, TheFileKeepsEndedDraftsPerUserWithinTheirBound) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const UnsavedDraftFile file(dir.path());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EndedDrafts ended;
    ended.end(QStringLiteral("yesterday"), now.addDays(-1), 7);
    ended.end(QStringLiteral("long ago"), now.addDays(-EndedDrafts::keptDays - 1), 8);
    ASSERT_TRUE(file.write(QStringLiteral("u1"), {}, ended));

    const UnsavedDraftFile::Contents kept = file.read(QStringLiteral("u1"), now);
    ASSERT_FALSE(kept.unusable);
    EXPECT_TRUE(kept.lines.isEmpty());
    EXPECT_TRUE(kept.ended.contains(QStringLiteral("yesterday")));
    EXPECT_EQ(kept.ended.endedAt(QStringLiteral("yesterday")), 0u);
    EXPECT_FALSE(kept.ended.contains(QStringLiteral("long ago")));
    // Another user's file holds none of u1's ended drafts.
    EXPECT_TRUE(file.read(QStringLiteral("u2"), now).ended.isEmpty());
    // Nothing left to keep: the file goes.
    ASSERT_TRUE(file.write(QStringLiteral("u1"), {}, {}));
    EXPECT_FALSE(QFile::exists(file.path(QStringLiteral("u1"))));
}

} // namespace draft_line_state_test
} // namespace kestrevale::testing
