// The rules of one draft's line, read without any network: what a keystroke, a send, a discard
// and a failure do to the queue, and what of it survives the local file and a restart.

#include "app_model/DraftLine.h"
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

Draft draftWith(const QString &text) {
    return Draft{.id = QStringLiteral("d1"),
                 .userID = QStringLiteral("u1"),
                 .linkedAccountID = QStringLiteral("acc-1"),
                 .threadID = QStringLiteral("t1"),
                 .mode = DraftMode::reply,
                 .plainTextBody = text};
}

QList<Kind> kinds(const DraftLine &line) {
    QList<Kind> result;
    for (const DraftOperation &operation : line.pending())
        result.append(operation.kind);
    return result;
}

TEST(DraftLineState, TheQueueKeepsTheOrderMadeAndNoMoreThanItNeeds) {
    const struct {
        const char *name;
        std::function<void(DraftLine &)> steps;
        QList<Kind> queued;
    } cases[] = {
        {"keys while nothing is out share one save",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
             line.edit(draftWith(QStringLiteral("ab")));
         },
         {Kind::save}},
        {"keys while a save is out wait behind it in one save",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
             line.startNext();
             line.edit(draftWith(QStringLiteral("ab")));
             line.edit(draftWith(QStringLiteral("abc")));
         },
         {Kind::save, Kind::save}},
        {"keys after Send are saved after the send",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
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
             line.discard(true);
             line.edit(draftWith(QStringLiteral("abc")));
         },
         {Kind::save, Kind::cancelSchedule, Kind::remove}},
        {"a failed save drops the send that needed it and stays first",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
             line.queueLeaving(DraftOperation::of(Kind::send));
             line.startNext();
             line.failFront();
         },
         {Kind::save}},
        {"a send asked while the save is out waits for a try of its own",
         [](DraftLine &line) {
             line.edit(draftWith(QStringLiteral("a")));
             line.startNext();
             line.queueLeaving(DraftOperation::of(Kind::send));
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

TEST(DraftLineState, AnOutageWaitsForItsRetryAndARefusalForTheNextEdit) {
    DraftLine line(draftWith(QString()));
    line.edit(draftWith(QStringLiteral("a")));
    ASSERT_TRUE(line.startNext());
    line.failFront();
    line.waitToRetry();
    // A key during the wait carries its text in the waiting save and moves nothing.
    line.edit(draftWith(QStringLiteral("ab")));
    EXPECT_TRUE(line.waitingToRetry());
    EXPECT_EQ(line.failures(), 1);
    EXPECT_FALSE(line.startNext());
    line.retryNow();
    ASSERT_TRUE(line.startNext());
    EXPECT_EQ(line.savingVersion(), line.version());

    line.refuseFront(QStringLiteral("not linked"));
    EXPECT_FALSE(line.startNext());
    EXPECT_TRUE(line.hasUnacknowledgedWork());
    line.edit(draftWith(QStringLiteral("abc")));
    EXPECT_FALSE(line.refusal());
    ASSERT_TRUE(line.startNext());
    line.takeFront();
    line.acknowledgeSave(line.version());
    EXPECT_FALSE(line.hasUnacknowledgedWork());
}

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

TEST(DraftLineState, ARestartSettlesASendThatWentOutAndDropsSendsThatDidNot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const UnsavedDraftFile file(dir.path());

    DraftLine wentOut(draftWith(QStringLiteral("sent text")));
    wentOut.edit(draftWith(QStringLiteral("sent text")));
    wentOut.queueLeaving(DraftOperation::of(Kind::send));
    wentOut.startNext(); // the save
    wentOut.takeFront();
    wentOut.acknowledgeSave(wentOut.version());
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

    ASSERT_TRUE(file.write(QStringLiteral("u1"), {wentOut, neverWent}));
    UnsavedDraftFile::Contents kept = file.read(QStringLiteral("u1"));
    ASSERT_FALSE(kept.unusable);
    ASSERT_EQ(kept.lines.size(), 2);
    for (DraftLine &line : kept.lines)
        line.resumeAfterRestart();

    EXPECT_EQ(kept.lines[0].newest().plainTextBody, QStringLiteral("sent text, and more"));
    EXPECT_EQ(kinds(kept.lines[0]), (QList<Kind>{Kind::send, Kind::save}));
    EXPECT_TRUE(kept.lines[0].settlingSend());
    EXPECT_EQ(kinds(kept.lines[1]), QList<Kind>{Kind::save});
    EXPECT_FALSE(kept.lines[1].settlingSend());
}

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

TEST(DraftLineState, TheFileReadsTheFirstFormatAndRefusesANewerOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const UnsavedDraftFile file(dir.path());
    const QString path = file.path(QStringLiteral("u1"));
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

} // namespace draft_line_state_test
} // namespace kestrevale::testing
