/*
 * Checks how the desktop app model triages one conversation at a time against a fake control
 * plane, REST gateway and auth service, in live mode and, at the end, in demo mode. Each action
 * changes the list at once through a per-thread override or the hidden set, sends its request, and
 * either ends as the fake server holds the thread or puts back exactly what was there. Most tests
 * start from the LiveMailbox fixture, whose inbox lists a, b, c and d with b selected, as the
 * first expectations show. Server knobs such as delay, failure, gate and scheduleDelay set when
 * and how answers come. listAfterFullRefresh gives the list a fresh read would build, and each
 * test compares its final state with it.
 */
#include "app_model/LiveMailbox.h"
#include "app_model/ThreadTriageEdits.h"

#include "model/DisplayFormatting.h"
#include "support/BackendRowFixtures.h"

#include <QJsonArray>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_triage_test {

// Everything a rollback must put back as it was.
struct TriageState {
    // The shown list, the loaded rows, the local overrides and the hidden ids are compared
    // together, so a rollback that restores the shown list but leaves a stale override or hidden
    // id behind still fails the check.
    QList<ThreadSummary> visible;
    QList<ThreadSummary> threads;
    QHash<QString, ThreadSummary> overrides;
    QSet<QString> hidden;

    // Takes a copy of all four values at the moment of the call; tests take one before an action
    // and compare it with one taken after the action settles.
    static TriageState of(const DesktopAppModel &model) {
        return {model.visibleThreads(), model.threads(), model.threadOverrides(),
                model.hiddenThreadIDs()};
    }
    // Defaulted member-wise equality: two snapshots are equal only when all four members match,
    // order of the visible list included.
    bool operator==(const TriageState &) const = default;
};

// The label id and account match the fixture's mailbox, so adding, removing and moving with it
// reaches the label endpoint.
const MailboxLabel receipts{QStringLiteral("L1"), QStringLiteral("acc-1"),
                            QStringLiteral("Receipts"), QStringLiteral("user")};
// Same id, name and type as receipts but another linked account; it shows the model refuses a
// label from another mailbox even when the id matches.
const MailboxLabel otherMailboxLabel{QStringLiteral("L1"), QStringLiteral("acc-2"),
                                     QStringLiteral("Receipts"), QStringLiteral("user")};

// Joins the gtest fixture with LiveMailbox, so TEST_F bodies reach model(), server, harness, sent,
// lastBody and stateWrites directly.
class LiveTriageTest : public ::testing::Test, public LiveMailbox {};

// The exact control-plane body expected for a mutation of a thread in account acc-1; it is
// compared with whole-object equality, so any extra or missing field fails.
QJsonObject mutationBody(const char *operation, const char *thread) {
    return QJsonObject{{QStringLiteral("linkedAccountId"), QStringLiteral("acc-1")},
                       {QStringLiteral("operation"), QString::fromLatin1(operation)},
                       {QStringLiteral("threadId"), QString::fromLatin1(thread)}};
}

// Each row gives the ids listed right after the action starts and the selection that follows.
// Archive, trash and spam take b out and select c, the next thread; read, unread, star and
// unarchive leave a, b, c, d in place with b still selected.
TEST(LiveTriage, EachMutationChangesTheListAtOnceSendsItsBodyAndEndsAsTheServerHasIt) {
    using Op = ThreadMutationOperation;
    const struct {
        Op operation;
        QStringList visibleAtOnce;
        QString selectedAfter;
    } cases[] = {
        {Op::archive, {"a", "c", "d"}, "c"},         {Op::trash, {"a", "c", "d"}, "c"},
        {Op::markSpam, {"a", "c", "d"}, "c"},        {Op::markRead, {"a", "b", "c", "d"}, "b"},
        {Op::markUnread, {"a", "b", "c", "d"}, "b"}, {Op::star, {"a", "b", "c", "d"}, "b"},
        {Op::unarchive, {"a", "b", "c", "d"}, "b"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(rawValue(row.operation).toStdString());
        // A fresh mailbox per row, so every operation starts from the same server rows and the
        // same model state instead of the previous row's result.
        LiveMailbox mailbox;
        auto &server = mailbox.server;
        const auto model = [&]() -> DesktopAppModel & { return mailbox.model(); };
        const auto sent = [&](const QString &path) { return mailbox.sent(path); };
        const auto lastBody = [&](const QString &path) { return mailbox.lastBody(path); };
        // Copied before the action so the optimistic override and the undo's original thread can
        // be compared with the thread as it was.
        const ThreadSummary before = *model().selectedThread();
        // Keeps the answer back for 100 ms so the checks that follow see the optimistic state, not
        // the confirmed one.
        server.delay = 100ms;

        // Started without waiting; the checks right after show the list, selection, override and
        // undo all change before the task gives control back.
        const auto outcome = startTask(model().mutateThread(row.operation));
        EXPECT_EQ(idsOf(model().visibleThreads()), row.visibleAtOnce);
        EXPECT_EQ(model().selectedThreadID(), row.selectedAfter);
        // The override laid over b is the predicted row that optimisticThread derives from the
        // thread and the operation.
        EXPECT_EQ(model().threadOverrides().value(QStringLiteral("b")),
                  optimisticThread(before, row.operation));
        ASSERT_TRUE(model().undoState());
        EXPECT_EQ(model().undoState()->operationLabel, operationLabel(row.operation));
        EXPECT_EQ(model().undoState()->originalThread, before);
        // The undo carries a ready request for the inverse operation on the same account and
        // thread; undoing later sends that request.
        EXPECT_EQ(model().undoState()->providerUndo,
                  (ThreadMutationRequest{QStringLiteral("acc-1"), inverse(row.operation),
                                         QStringLiteral("b")}));

        ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
        // Exactly one request: an answered action is not sent again.
        ASSERT_EQ(sent(TriageServer::mutatePath()).size(), 1);
        EXPECT_EQ(lastBody(TriageServer::mutatePath()),
                  mutationBody(rawValue(row.operation).toLatin1().constData(), "b"));
        EXPECT_EQ(model().statusMessage(), operationLabel(row.operation) + " synced to Gmail.");
        // Once answered, b's override is replaced by the server's thread, so it holds what Gmail
        // confirmed rather than the prediction.
        EXPECT_EQ(model().threadOverrides().value(QStringLiteral("b")),
                  server.thread(QStringLiteral("b")));
        // The list now matches what a full refresh would build, so the override and any hidden id
        // agree with the server.
        EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
        // A successful action keeps its undo on offer after the answer.
        EXPECT_TRUE(model().undoState());
    }
}

// The first toggleRead sends mark_read and the first toggleStar sends star, so b starts unread and
// unstarred; each second toggle looks at the answered state and sends the opposite operation.
TEST_F(LiveTriageTest, TogglesPickTheOperationFromTheThread) {
    awaitTask(model().toggleRead());
    EXPECT_EQ(lastBody(TriageServer::mutatePath()), mutationBody("mark_read", "b"));
    awaitTask(model().toggleRead());
    EXPECT_EQ(lastBody(TriageServer::mutatePath()), mutationBody("mark_unread", "b"));
    awaitTask(model().toggleStar());
    EXPECT_EQ(lastBody(TriageServer::mutatePath()), mutationBody("star", "b"));
    awaitTask(model().toggleStar());
    EXPECT_EQ(lastBody(TriageServer::mutatePath()), mutationBody("unstar", "b"));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

// The open thread, not the selection, is the target. Archiving it closes the reader and drops the
// reply draft, returning the model to inbox mode with focus on the list.
TEST_F(LiveTriageTest, TheOpenThreadIsTheTargetAndArchivingItClosesTheReader) {
    model().setSelectedThread(QStringLiteral("c"));
    model().openSelectedThread();
    // A composer draft on top of the open thread is what makes the derived mode composer;
    // updateDerivedModeState recomputes the mode from that state.
    model().setComposerDraft(Draft{.id = QStringLiteral("reply")});
    model().updateDerivedModeState();
    ASSERT_EQ(model().mode(), DesktopMode::composer);

    awaitTask(model().mutateThread(ThreadMutationOperation::archive));
    EXPECT_EQ(lastBody(TriageServer::mutatePath()), mutationBody("archive", "c"));
    EXPECT_FALSE(model().openThreadID());
    EXPECT_FALSE(model().composerDraft());
    EXPECT_EQ(model().mode(), DesktopMode::inbox);
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
    // With c gone from a, b, c, d the selection takes c's place, which is now d.
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("d"));

    // The last one leaves: the new last one is selected; the only one: nothing is.
    awaitTask(model().mutateThread(ThreadMutationOperation::archive));
    // Archiving d, the last of a, b, d, leaves a, b and selects the new last one, b. Trashing a
    // then leaves only b, and marking b as spam leaves the list empty.
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("b"));
    model().setSelectedThread(QStringLiteral("a"));
    awaitTask(model().mutateThread(ThreadMutationOperation::trash));
    awaitTask(model().mutateThread(ThreadMutationOperation::markSpam));
    EXPECT_TRUE(model().visibleThreads().isEmpty());
    // An empty list leaves no selection at all.
    EXPECT_FALSE(model().selectedThreadID());
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
    EXPECT_EQ(model().threads(), QList<ThreadSummary>(model().threads()));

    // Nothing left to act on: no request, no status.
    harness.controlPlane.clearRequests();
    // A status set by hand; an action with no target must leave it untouched and send nothing.
    model().setStatusMessage(QStringLiteral("before"));
    awaitTask(model().mutateThread(ThreadMutationOperation::archive));
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("before"));
}

// Each failure kind must restore the four-part state exactly and leave a status that is not empty
// and does not say synced. Rows with an empty expected status, such as the dropped connection,
// only check those two things.
TEST_F(LiveTriageTest, AFailedMutationPutsBackExactlyWhatWasThereAndShowsTheError) {
    // b's own JSON with triageStatus set to snoozed; the expected status names the field path
    // thread.triageStatus, so an answer with this value counts as a failure.
    QJsonObject unknownStatus = encodeJson(server.thread(QStringLiteral("b"))).toObject();
    unknownStatus[QStringLiteral("triageStatus")] = QStringLiteral("snoozed");
    const struct {
        const char *name;
        FakeHttpReply reply;
        // What the status line shows of the failure.
        QString status;
    } cases[] = {
        {"4xx", FakeHttpReply::status(404, "Thread not found.", "text/plain"),
         QStringLiteral("Thread not found.")},
        {"5xx", FakeHttpReply::status(503, "Gmail is unavailable.", "text/plain"),
         QStringLiteral("Gmail is unavailable.")},
        {"malformed JSON", FakeHttpReply::json(200, "{\"ok\":true,\"thread\":"),
         QStringLiteral("The data couldn't be read")},
        {"unknown enum",
         FakeHttpReply::json(200, QJsonObject{{QStringLiteral("ok"), true},
                                              {QStringLiteral("thread"), unknownStatus}}),
         QStringLiteral("thread.triageStatus")},
        {"dropped connection", FakeHttpReply::dropConnection(), QString()},
    };
    // An earlier local edit of the thread must survive the rollback too.
    awaitTask(model().mutateThread(ThreadMutationOperation::star));
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const TriageState before = TriageState::of(model());
        // Cleared so that the star's undo, still on offer, cannot be what the check after the
        // failure finds; the failed archive must leave no undo of its own.
        model().setUndoState(std::nullopt);
        server.failure = row.reply;

        awaitTask(model().mutateThread(ThreadMutationOperation::archive));
        EXPECT_EQ(TriageState::of(model()), before);
        EXPECT_FALSE(model().undoState());
        // Only rows that name a text check it; the malformed JSON row checks for a fragment of the
        // decoding message.
        if (!row.status.isEmpty()) {
            EXPECT_TRUE(model().statusMessage().contains(row.status))
                << model().statusMessage().toStdString();
        }
        EXPECT_FALSE(model().statusMessage().isEmpty());
        EXPECT_FALSE(model().statusMessage().contains(QStringLiteral("synced")));
        // The snapshot does not hold the selection, so b is selected again to make every row act
        // on the same thread.
        model().setSelectedThread(QStringLiteral("b"));
    }
    // With failures off, the list left by all the rollbacks, the star included, must match the
    // server's.
    server.failure.reset();
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

// An answer that never comes: the client's own timeout ends the action, and that ending must roll
// back like a refusal.
TEST_F(LiveTriageTest, AMutationThatTimesOutRollsBack) {
    const TriageState before = TriageState::of(model());
    server.failure = FakeHttpReply::never();
    // The harness's control-plane client gives up after five seconds of silence.
    const auto outcome = startTask(model().mutateThread(ThreadMutationOperation::archive));
    // Proves the optimistic change was applied, so the equality after the timeout shows a rollback
    // and not an action that never started.
    EXPECT_NE(TriageState::of(model()), before);
    // 15 s gives room beyond the client's 5 s timeout.
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }, 15s));
    EXPECT_EQ(TriageState::of(model()), before);
    EXPECT_FALSE(model().undoState());
    // Drops the connection the never-answering reply kept open, so it does not outlive the test.
    harness.controlPlane.closeAllConnections();
}

// A failing archive of b on a 1 s delay overlaps a pin of a. The archive's rollback must restore b
// without withdrawing the pin's newer undo.
TEST_F(LiveTriageTest, AFailureLeavesANewerActionsUndoAlone) {
    QStringList statuses;
    // Every status is recorded because the archive's error can be overwritten by the pin's success
    // before the test looks.
    QObject::connect(&model(), &DesktopAppModel::statusMessageChanged,
                     [&] { statuses.append(model().statusMessage()); });
    server.failure = FakeHttpReply::status(500, "boom", "text/plain");
    server.delay = 1s;
    const auto first = startTask(model().mutateThread(ThreadMutationOperation::archive));
    ASSERT_TRUE(harness.controlPlane.waitForRequests(1));
    // Selected only after the archive's request has reached the control plane, so the pin targets
    // a while the archive of b is still out.
    model().setSelectedThread(QStringLiteral("a"));
    const auto pin = startTask(model().togglePin());
    ASSERT_TRUE(waitUntil([&] { return first->finished && pin->finished; }));
    ASSERT_TRUE(model().undoState());
    EXPECT_EQ(model().undoState()->operationLabel, QStringLiteral("pin"));
    EXPECT_TRUE(statuses.contains(QStringLiteral("boom")));
    EXPECT_FALSE(model().hiddenThreadIDs().contains(QStringLiteral("b")));
}

// Undo restores the list before its request is answered, then sends the inverse, unarchive for b.
TEST_F(LiveTriageTest, UndoPutsTheThreadBackAtOnceAndPostsTheInverse) {
    const TriageState before = TriageState::of(model());
    awaitTask(model().mutateThread(ThreadMutationOperation::archive));
    ASSERT_NE(TriageState::of(model()).visible, before.visible);

    const auto undo = startTask(model().undoLastAction());
    EXPECT_EQ(model().visibleThreads(), before.visible);
    ASSERT_TRUE(waitUntil([&] { return undo->finished; }));
    EXPECT_EQ(lastBody(TriageServer::mutatePath()), mutationBody("unarchive", "b"));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Undid archive."));
    EXPECT_FALSE(model().undoState());
    EXPECT_EQ(model().visibleThreads(), before.visible);
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());

    // Nothing left to undo: no request, no status.
    harness.controlPlane.clearRequests();
    // With the undo used up, a second undo sends nothing and leaves the last status as it was.
    awaitTask(model().undoLastAction());
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Undid archive."));
}

// For an archive and a star: the undo puts the list back at once, the server refuses the inverse,
// and the model shows the acted state again while keeping the undo for another try.
TEST_F(LiveTriageTest, AnUndoTheServerRefusesShowsTheServersStateAgainAndStaysOnOffer) {
    const TriageState before = TriageState::of(model());
    const struct {
        ThreadMutationOperation operation;
        const char *inverse;
        const char *label;
    } cases[] = {
        {ThreadMutationOperation::archive, "unarchive", "archive"},
        {ThreadMutationOperation::star, "unstar", "star"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.label);
        model().setSelectedThread(QStringLiteral("b"));
        awaitTask(model().mutateThread(row.operation));
        // The state the action left, the one the refused undo must return to.
        const TriageState acted = TriageState::of(model());
        server.failure = FakeHttpReply::status(500, "nope", "text/plain");
        const auto undo = startTask(model().undoLastAction());
        // Put back at once, as ever.
        EXPECT_EQ(model().visibleThreads(), before.visible);
        ASSERT_TRUE(waitUntil([&] { return undo->finished; }));
        EXPECT_EQ(lastBody(TriageServer::mutatePath()), mutationBody(row.inverse, "b"));
        // The server still holds the action: so does the list, and the status says why.
        EXPECT_EQ(TriageState::of(model()), acted);
        EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
        // The status joins a fixed prefix naming the operation with the server's message passed
        // through isolatedName.
        EXPECT_EQ(model().statusMessage(),
                  QStringLiteral("Could not undo %1: ").arg(QLatin1String(row.label)) +
                      isolatedName(QStringLiteral("nope")));
        ASSERT_TRUE(model().undoState());

        // Another try goes through.
        server.failure.reset();
        // Without the failure the same undo succeeds, so the refused attempt left the undo usable.
        awaitTask(model().undoLastAction());
        EXPECT_EQ(model().statusMessage(),
                  QStringLiteral("Undid %1.").arg(QLatin1String(row.label)));
        EXPECT_FALSE(model().undoState());
        EXPECT_EQ(model().visibleThreads(), before.visible);
        EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
    }
}

// Each pass uses a fresh mailbox whose control plane holds the star's answer behind a gate until
// the test opens it.
TEST(LiveTriage, AReplyAfterSignOutShowsNothingThenConcludesForItsOwnUserAlone) {
    // The star's answer comes while signed out: nothing shows of it, and the status line keeps
    // saying so. The same user's return shows what Gmail made of the star; another user's
    // sign-in has dropped it, and its answer reaches nothing of theirs.
    for (const bool sameUser : {true, false}) {
        SCOPED_TRACE(sameUser ? "same user" : "another user");
        LiveMailbox mailbox;
        DesktopAppModel &model = mailbox.model();
        const auto answer = std::make_shared<FakeHttpGate>();
        mailbox.server.gate = answer;
        const auto action = startTask(model.mutateThread(ThreadMutationOperation::star));
        ASSERT_TRUE(mailbox.harness.controlPlane.waitForRequests(1));
        model.signOut();
        // Same user: the answer is let through while signed out. It finishes the action but shows
        // nothing, and the signed-out status stays.
        if (sameUser) {
            answer->open();
            ASSERT_TRUE(waitUntil([&] { return action->finished; }));
            EXPECT_TRUE(model.visibleThreads().isEmpty());
            EXPECT_EQ(model.statusMessage(), QStringLiteral("Signed out."));
        } else {
            // Another user: the gate stays shut until the other user has signed in.
            mailbox.harness.auth.setUser(FakeAuthServer::otherUser());
        }
        model.signIn();
        ASSERT_TRUE(waitUntil([&] { return model.session() && !model.isSigningIn(); }));
        // For the same user the gate is already open, so this has no further effect; for another
        // user it releases the star's answer now.
        answer->open();
        ASSERT_TRUE(waitUntil([&] { return action->finished; }));
        // Another user's sign-in dropped the first user's action: the late answer adds no override
        // or hidden id, and the sign-in status stays.
        if (!sameUser) {
            EXPECT_TRUE(model.threadOverrides().isEmpty());
            EXPECT_TRUE(model.hiddenThreadIDs().isEmpty());
            EXPECT_EQ(model.statusMessage(), QStringLiteral("Signed in."));
            continue;
        }
        // Back as the same user, the model shows b as the server holds it after the star.
        EXPECT_EQ(model.baseThread(QStringLiteral("b")),
                  mailbox.server.thread(QStringLiteral("b")));
        EXPECT_EQ(model.visibleThreads(), mailbox.server.listAfterFullRefresh());
    }
}

// Signed out with two rows put back by hand, each kind of action finds no session. It must restore
// the state, offer no undo, ask to sign in again, and send nothing to the control plane.
TEST_F(LiveTriageTest, WithoutASessionALiveBuildRollsBackAndAsksToSignInAgain) {
    model().signOut();
    model().setThreads({server.thread(QStringLiteral("a")), server.thread(QStringLiteral("b"))});
    model().setSelectedThread(QStringLiteral("b"));
    harness.controlPlane.clearRequests();
    const TriageState before = TriageState::of(model());
    // The archive runs first; the pin, move and snooze after it are each checked against the same
    // snapshot.
    awaitTask(model().mutateThread(ThreadMutationOperation::archive));
    EXPECT_EQ(TriageState::of(model()), before);
    EXPECT_FALSE(model().undoState());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("You need to sign in again."));

    awaitTask(model().togglePin());
    EXPECT_EQ(TriageState::of(model()), before);
    EXPECT_FALSE(model().undoState());
    awaitTask(model().applyLabel(receipts, ThreadLabelMutationOperation::move));
    EXPECT_EQ(TriageState::of(model()), before);
    awaitTask(model().snoozeThread(QString()));
    EXPECT_EQ(TriageState::of(model()), before);
    EXPECT_FALSE(model().undoState());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("You need to sign in again."));
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
}

// After a confirmed archive and a sign-out, the rows and the hidden b are put back by hand to the
// archived state. The undo, finding no session, must lay that state back and keep itself on offer.
TEST_F(LiveTriageTest, AnUndoAfterTheSessionEndedChangesNothingAndStaysOnOffer) {
    awaitTask(model().mutateThread(ThreadMutationOperation::archive));
    model().signOut();
    model().setThreads({server.thread(QStringLiteral("a")), server.thread(QStringLiteral("b"))});
    model().setHiddenThreadIDs({QStringLiteral("b")});
    harness.controlPlane.clearRequests();
    const TriageState before = TriageState::of(model());
    ASSERT_TRUE(model().undoState());

    // No session, so no request: the list must end as the snapshot, with b hidden and b's row
    // matching the server.
    awaitTask(model().undoLastAction());
    // What the archive's answer confirmed is laid over the list again, which shows as before.
    EXPECT_EQ(model().visibleThreads(), before.visible);
    EXPECT_EQ(model().hiddenThreadIDs(), before.hidden);
    EXPECT_EQ(model().baseThread(QStringLiteral("b")), server.thread(QStringLiteral("b")));
    EXPECT_TRUE(model().undoState());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("You need to sign in again."));
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
}

// Each of four actions finds the session renewal refused once. Each must roll back, show the auth
// message and keep the session. The control plane and the state table see nothing.
TEST_F(LiveTriageTest, AnActionWhoseSessionLookupFailsRollsBackAndSaysWhyWithoutSigningOut) {
    // Every lookup renews the session, and the auth service fails the renewal once.
    harness.supabase->client()->auth().setClock(
        [] { return QDateTime::currentDateTimeUtc().addSecs(7200); });
    // Taken once; every action row is compared with this same state, so each rollback must be
    // complete.
    const TriageState before = TriageState::of(model());
    const struct {
        const char *name;
        std::function<QCoro::Task<>()> act;
    } actions[] = {
        {"archive", [&] { return model().mutateThread(ThreadMutationOperation::archive); }},
        {"pin", [&] { return model().togglePin(); }},
        {"snooze", [&] { return model().snoozeThread(QString()); }},
        {"move", [&] { return model().applyLabel(receipts, ThreadLabelMutationOperation::move); }},
    };
    for (const auto &action : actions) {
        SCOPED_TRACE(action.name);
        model().setSelectedThread(QStringLiteral("b"));
        // Armed per row, so each action meets exactly one refused renewal.
        harness.auth.failNextToken(FakeHttpReply::json(
            503, QJsonObject{{QStringLiteral("code"), 503},
                             {QStringLiteral("error_code"), QStringLiteral("unexpected_failure")},
                             {QStringLiteral("msg"), QStringLiteral("Auth is down")}}));
        awaitTask(action.act());
        EXPECT_EQ(TriageState::of(model()), before);
        EXPECT_FALSE(model().undoState());
        EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("Auth is down")))
            << model().statusMessage().toStdString();
        // A refused renewal is reported, but the session stays, so the archive after the loop can
        // go through.
        EXPECT_TRUE(model().session());
        EXPECT_EQ(harness.controlPlane.requestCount(), 0);
        EXPECT_TRUE(stateWrites().isEmpty());
    }

    // Still signed in: the next try goes through.
    awaitTask(model().mutateThread(ThreadMutationOperation::archive));
    EXPECT_EQ(model().statusMessage(),
              operationLabel(ThreadMutationOperation::archive) + " synced to Gmail.");
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

// An undo made while its action is out waits for the action's answer before sending the inverse.
// If the action fails there is nothing to take back, so no inverse is sent.
TEST_F(LiveTriageTest, UndoSendsTheInverseOnlyAfterTheActionAnsweredAndALateReplyChangesNothing) {
    const TriageState before = TriageState::of(model());
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing action" : "successful action");
        harness.controlPlane.clearRequests();
        model().setSelectedThread(QStringLiteral("b"));
        // Slows the archive so the undo can be made while the archive's request is out.
        server.delay = 500ms;
        server.failure =
            fails ? std::optional(FakeHttpReply::status(500, "late", "text/plain")) : std::nullopt;
        const auto action = startTask(model().mutateThread(ThreadMutationOperation::archive));
        ASSERT_TRUE(harness.controlPlane.waitForRequests(1));
        // Changed once the archive's request has arrived, so the undo's inverse, when it is sent,
        // meets no delay and no refusal.
        server.delay = 0ms;
        server.failure.reset();
        const auto undo = startTask(model().undoLastAction());
        EXPECT_EQ(model().visibleThreads(), before.visible);
        // Sent now, the inverse could reach Gmail before the archive does.
        spinFor(200ms);
        EXPECT_FALSE(action->finished);
        EXPECT_EQ(sent(TriageServer::mutatePath()).size(), 1);

        ASSERT_TRUE(waitUntil([&] { return action->finished && undo->finished; }));
        // A failed action left nothing on the server to take back.
        ASSERT_EQ(sent(TriageServer::mutatePath()).size(), fails ? 1 : 2);
        if (!fails) {
            EXPECT_EQ(lastBody(TriageServer::mutatePath()), mutationBody("unarchive", "b"));
        }
        // The late reply changed nothing of what the undo put back.
        EXPECT_EQ(model().statusMessage(), QStringLiteral("Undid archive."));
        EXPECT_FALSE(model().undoState());
        EXPECT_EQ(model().visibleThreads(), before.visible);
        // b's override is b as it was before the archive, index 1 of a, b, c, d, whatever the late
        // answer said.
        EXPECT_EQ(model().threadOverrides().value(QStringLiteral("b")), before.visible.at(1));
        EXPECT_TRUE(model().hiddenThreadIDs().isEmpty());
        EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
    }
}

// Order check: the undo's inverse and the second archive must queue behind the slow first archive.
// Otherwise an unarchive could overtake it and Gmail would end in the wrong state.
TEST_F(LiveTriageTest, ActionsAndUndosOfOneConversationArriveInTheOrderMade) {
    // Archive on a slow control plane, undo, archive again: Gmail must end archived, as the
    // list shows it.
    server.delay = 500ms;
    const auto first = startTask(model().mutateThread(ThreadMutationOperation::archive));
    ASSERT_TRUE(harness.controlPlane.waitForRequests(1));
    server.delay = 0ms;
    const auto undo = startTask(model().undoLastAction());
    // The undo brought b back; it is selected again so the second archive targets b.
    model().setSelectedThread(QStringLiteral("b"));
    const auto again = startTask(model().mutateThread(ThreadMutationOperation::archive));
    ASSERT_TRUE(waitUntil([&] { return first->finished && undo->finished && again->finished; }));

    QStringList arrivals;
    for (const FakeHttpRequest &request : sent(TriageServer::mutatePath()))
        arrivals.append(request.jsonBody()[QStringLiteral("operation")].toString());
    // The arrival order at the server is the order the actions were made, which leaves b archived,
    // as the list shows.
    EXPECT_EQ(arrivals, (QStringList{"archive", "unarchive", "archive"}));
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("archive synced to Gmail."));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

// Run for an archive on the control plane and a pin on the state table. Two quick undos while the
// action is slow must still send just one inverse.
TEST_F(LiveTriageTest, AnUndoPressedAgainWhileTheFirstWaitsSendsNoSecondInverse) {
    const TriageState before = TriageState::of(model());
    const struct {
        const char *name;
        std::function<QCoro::Task<>()> act;
        // The requests that carry the action and its inverse, in arrival order.
        std::function<int()> sentCount;
        // Slows the action's own request down.
        std::function<void(bool)> slow;
    } cases[] = {
        {"archive", [&] { return model().mutateThread(ThreadMutationOperation::archive); },
         [&] { return int(sent(TriageServer::mutatePath()).size()); },
         [&](bool on) { server.delay = on ? 500ms : 0ms; }},
        {"pin", [&] { return model().togglePin(); }, [&] { return int(stateWrites().size()); },
         [&](bool on) {
             harness.gateway->delayTable(QStringLiteral("thread_state"), on ? 500ms : 0ms);
         }},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        model().setSelectedThread(QStringLiteral("b"));
        // Counted per row, as the requests of earlier rows stay in the log.
        const int earlier = row.sentCount();
        row.slow(true);
        const auto action = startTask(row.act());
        ASSERT_TRUE(waitUntil([&] { return row.sentCount() == earlier + 1; }));
        row.slow(false);
        // Both undos start at once; the second finds the first already claiming the undo, so only
        // one inverse goes out.
        const auto undo = startTask(model().undoLastAction());
        const auto again = startTask(model().undoLastAction());
        ASSERT_TRUE(
            waitUntil([&] { return action->finished && undo->finished && again->finished; }));

        // One request for the action and one for the inverse.
        EXPECT_EQ(row.sentCount(), earlier + 2);
        EXPECT_EQ(model().statusMessage(), QStringLiteral("Undid %1.").arg(row.name));
        EXPECT_FALSE(model().undoState());
        EXPECT_EQ(model().visibleThreads(), before.visible);
        EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
    }
}

// Each row answers the first POST with a 307 or 308 pointing to the moved path. The archive is
// sent there once, and no retry goes to the old path. In the lost rows the connection drops at the
// new address and the archive rolls back.
TEST_F(LiveTriageTest, AnActionTheControlPlaneRedirectsActsOnceAtTheNewAddress) {
    // The control plane moved its action and says so with a 307 or 308 on a connection it keeps
    // open: the archive acts there once and its answer is the action's result.
    const QString moved = QStringLiteral("/api/v2/actions/thread-mutate");
    // The fake server also answers mutations at the new path, so a redirected request gets a real
    // result.
    server.serveMutationsAt(moved);
    const struct {
        int status;
        bool lost;
    } cases[] = {{307, false}, {308, false}, {307, true}, {308, true}};
    for (const auto &row : cases) {
        SCOPED_TRACE(::testing::Message() << row.status << (row.lost ? " lost" : " answered"));
        harness.controlPlane.clearRequests();
        model().setSelectedThread(QStringLiteral("b"));
        const TriageState before = TriageState::of(model());
        // Only the next POST to the old path is redirected; the Location header carries the new
        // path.
        harness.controlPlane.failNext(
            "POST", TriageServer::mutatePath(),
            FakeHttpReply::status(row.status).withHeader("Location", moved.toUtf8()));
        // The redirected request's connection drops, so the action must fail as a lost network.
        if (row.lost)
            harness.controlPlane.failNext("POST", moved, FakeHttpReply::dropConnection());

        awaitTask(model().mutateThread(ThreadMutationOperation::archive));
        // One request each to the old and the new path: the redirect is followed once and nothing
        // is resent.
        EXPECT_EQ(sent(TriageServer::mutatePath()).size(), 1);
        ASSERT_EQ(sent(moved).size(), 1);
        EXPECT_EQ(sent(moved).first().jsonBody().toObject(), mutationBody("archive", "b"));
        if (row.lost) {
            EXPECT_EQ(model().statusMessage(), QStringLiteral("The network connection was lost."));
            EXPECT_EQ(TriageState::of(model()), before);
            continue;
        }
        EXPECT_EQ(model().statusMessage(), QStringLiteral("archive synced to Gmail."));
        EXPECT_EQ(model().threadOverrides().value(QStringLiteral("b")),
                  server.thread(QStringLiteral("b")));
        EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
        awaitTask(model().undoLastAction());
        EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
    }
}

// Two pin toggles made back to back on b. The second write must wait for the first, so the unpin,
// though quick, lands after the slow pin.
TEST_F(LiveTriageTest, OneThreadsStateRowWritesLandInTheOrderTheyWereMade) {
    // The pin's write is slow and takes effect only when its reply goes out; the unpin's is
    // quick.
    harness.gateway->delayTable(QStringLiteral("thread_state"), [](const FakeHttpRequest &request) {
        return request.jsonBody()[QStringLiteral("pinned")].toBool() ? 500ms : 0ms;
    });
    // Both start without waiting; the first sends pinned true, the second pinned false.
    const auto pin = startTask(model().togglePin());
    const auto unpin = startTask(model().togglePin());
    ASSERT_TRUE(waitUntil([&] { return pin->finished && unpin->finished; }));
    // Two writes, in the order made, and b, at index 1 of a, b, c, d, ends unpinned.
    ASSERT_EQ(stateWrites().size(), 2);
    EXPECT_TRUE(stateWrites().first()[QStringLiteral("pinned")].toBool());
    EXPECT_FALSE(stateWrites().last()[QStringLiteral("pinned")].toBool());
    EXPECT_FALSE(model().visibleThreads().at(1).pinned);
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

// An undo survives a sign-out but not another user's sign-in. After that, undoing sends nothing
// and b stays archived on the server.
TEST_F(LiveTriageTest, AnotherUserNeverTakesOverThePreviousUsersUndo) {
    awaitTask(model().mutateThread(ThreadMutationOperation::archive));
    ASSERT_TRUE(model().undoState());
    model().signOut();
    // Signed out, the undo waits for the same user's return; another user signs in instead.
    ASSERT_TRUE(model().undoState());
    harness.auth.setUser(FakeAuthServer::otherUser());
    model().signIn();
    ASSERT_TRUE(waitUntil([&] { return !model().isSigningIn(); }));
    ASSERT_EQ(model().session()->user.email, QStringLiteral("grace@example.com"));
    // The other user's sign-in withdrew the previous user's undo.
    EXPECT_FALSE(model().undoState());

    harness.controlPlane.clearRequests();
    awaitTask(model().undoLastAction());
    EXPECT_TRUE(sent(TriageServer::mutatePath()).isEmpty());
    EXPECT_FALSE(server.thread(QStringLiteral("b")).labels.contains(QStringLiteral("INBOX")));
}

// A refresh whose read started before the archive answered must not bring b back when its older
// answer lands. Only a read made after the answer lets the override go.
TEST_F(LiveTriageTest, ARefreshReadBeforeAnAnswerLeavesWhatItConfirmedAndALaterOneReplacesIt) {
    // The refresh reads the threads before the archive reaches Gmail, and its answer comes
    // after the archive's.
    harness.gateway->delayTable(QStringLiteral("gmail_threads"), 1500ms);
    // The read count before the refresh, so the wait below sees the refresh's own read leave.
    const qsizetype reads = harness.gateway->requestsTo(QStringLiteral("gmail_threads")).size();
    const auto refresh = startTask(model().refreshMailbox());
    ASSERT_TRUE(waitUntil([&] {
        return harness.gateway->requestsTo(QStringLiteral("gmail_threads")).size() > reads;
    }));
    // Started once the slow read is out, so the archive's answer comes between the read and its
    // answer.
    const auto archive = startTask(model().mutateThread(ThreadMutationOperation::archive));
    ASSERT_TRUE(waitUntil([&] { return archive->finished; }));
    EXPECT_FALSE(refresh->finished);
    ASSERT_TRUE(waitUntil([&] { return refresh->finished; }));
    // The stale read still holds b in the inbox, yet the list keeps b out, because the confirmed
    // override stays laid over it.
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(model().threadOverrides().value(QStringLiteral("b")),
              server.thread(QStringLiteral("b")));
    harness.gateway->delayTable(QStringLiteral("gmail_threads"), 0ms);

    // Read after the answer, the row is what Gmail confirmed: nothing is laid over it any more.
    awaitTask(model().refreshMailbox());
    // Read after the answer, b's row already matches the override, so the override and the hidden
    // id are dropped.
    EXPECT_FALSE(model().threadOverrides().contains(QStringLiteral("b")));
    EXPECT_FALSE(model().hiddenThreadIDs().contains(QStringLiteral("b")));
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());

    // New mail in the archived conversation brings it back into the inbox.
    QList<QJsonObject> rows = harness.gateway->rows(QStringLiteral("gmail_threads"));
    // Replaces b's row, second in the table, with a fresh one dated now; b is back in the inbox
    // and sorts first, ahead of a, c and d.
    rows[1] = threadRow(QStringLiteral("b"), minutesBefore(0));
    harness.gateway->setRows(QStringLiteral("gmail_threads"), rows);
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"b", "a", "c", "d"}));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

// For a pin writing thread_state and an archive changing gmail_threads: an older refresh whose
// read of that table began before the action answers, and whose answer lands after a newer
// refresh, must not undo what the action left.
TEST(LiveTriage, AReadBegunBeforeAnAnswerThatLandsAfterANewerReadLeavesTheAnswersState) {
    // The older refresh reads the table the action writes before the action lands, and its
    // answer comes only after the action's and after a newer refresh's.
    const struct {
        const char *name;
        QString table;
        std::function<QCoro::Task<>(DesktopAppModel &)> act;
    } cases[] = {
        {"pin", QStringLiteral("thread_state"),
         [](DesktopAppModel &model) { return model.togglePin(); }},
        {"archive", QStringLiteral("gmail_threads"),
         [](DesktopAppModel &model) {
             return model.mutateThread(ThreadMutationOperation::archive);
         }},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        LiveMailbox mailbox;
        DesktopAppModel &model = mailbox.model();
        FakeRestGateway &gateway = *mailbox.harness.gateway;
        // Shared so the delay callback stored in the gateway sees the change made after the first
        // read has started.
        auto slow = std::make_shared<bool>(true);
        gateway.delayTable(row.table, [slow](const FakeHttpRequest &request) {
            return *slow && request.method == "GET" ? 1500ms : 0ms;
        });
        // Counts only GET requests, so the pin's POST to thread_state does not count as a read.
        const auto reads = [&] {
            qsizetype count = 0;
            for (const FakeHttpRequest &request : gateway.requestsTo(row.table))
                count += request.method == "GET" ? 1 : 0;
            return count;
        };
        const qsizetype before = reads();
        const auto older = startTask(model.refreshMailbox());
        // Reads after this point are quick, so only the older refresh's read is slow.
        ASSERT_TRUE(waitUntil([&] { return reads() > before; }));
        *slow = false;
        awaitTask(row.act(model));
        awaitTask(model.refreshMailbox());
        // The older refresh is still out after the action and the newer refresh have finished.
        EXPECT_FALSE(older->finished);
        ASSERT_TRUE(waitUntil([&] { return older->finished; }));

        // Whatever the older answer held, b shows as the server now holds it.
        EXPECT_EQ(model.baseThread(QStringLiteral("b")),
                  mailbox.server.thread(QStringLiteral("b")));
        EXPECT_EQ(model.visibleThreads(), mailbox.server.listAfterFullRefresh());
    }
}

// 500 old conversations found by a search beyond the 100 newest are each archived. After the
// refresh following the search, none must stay held, hidden or overridden, and a new search shows
// them as the server holds them.
TEST(LiveTriage, ConversationsArchivedOutsideTheLoadedListAreLetGoOnceReadAfterTheirAnswers) {
    // Five hundred old conversations, found by a search beyond the hundred newest that a
    // refresh loads, are archived one by one. Confirmed out of the lists and brought by no read,
    // each is held only while a read begun before its answer may still come; the refresh after
    // the search lets every one of them go, and a new search shows them as Gmail holds them.
    constexpr int recent = 100;
    constexpr int archived = 500;
    AppModelHarness harness{HarnessMode::live};
    TriageServer server{harness};
    QList<QJsonObject> rows;
    // Ids are zero-padded to three digits, r000 to r099, and each r row is newer than every n row.
    for (int index = 0; index < recent; ++index)
        rows.append(threadRow(QStringLiteral("r%1").arg(index, 3, 10, QLatin1Char('0')),
                              minutesBefore(index + 1)));
    // minutesBefore(recent + index + 1) makes n000 at 101 minutes older than r099 at 100 minutes,
    // so no n row is among the 100 a refresh loads.
    for (int index = 0; index < archived; ++index)
        rows.append(threadRow(QStringLiteral("n%1").arg(index, 3, 10, QLatin1Char('0')),
                              minutesBefore(recent + index + 1)));
    harness.gateway->setRows(QStringLiteral("linked_accounts"),
                             {accountRow(QStringLiteral("acc-1"), 0)});
    harness.gateway->setRows(QStringLiteral("gmail_threads"), rows);
    harness.storeSession();
    awaitTask(harness.makeModel().bootstrap());
    DesktopAppModel &model = *harness.model;
    // The bootstrap read brings the 100 r rows and no n row.
    ASSERT_EQ(model.threads().size(), recent);

    const QString query = QStringLiteral("of n");
    model.setSearchQuery(query);
    awaitTask(model.performSearch(query, std::nullopt, false));
    // Pages are loaded until no cursor is left, so all 500 results are listed.
    while (model.searchNextCursor())
        awaitTask(model.loadMoreSearchResults());
    ASSERT_EQ(model.visibleThreads().size(), archived);
    // Each archive acts on the selection, which moves on to the next result, so 500 archives empty
    // the results.
    for (int index = 0; index < archived; ++index) {
        ASSERT_TRUE(model.selectedThread());
        awaitTask(model.mutateThread(ThreadMutationOperation::archive));
    }
    EXPECT_TRUE(model.visibleThreads().isEmpty());
    EXPECT_EQ(model.statusMessage(), QStringLiteral("archive synced to Gmail."));

    model.updateSearchQuery(QString());
    awaitTask(model.refreshMailbox());
    // No conversation is held any more once a read made after all 500 answers has run.
    EXPECT_EQ(model.heldConversationCount(), 0);
    EXPECT_TRUE(model.hiddenThreadIDs().isEmpty());
    EXPECT_TRUE(model.threadOverrides().isEmpty());
    EXPECT_EQ(model.visibleThreads(), server.listAfterFullRefresh());

    model.setSearchQuery(query);
    awaitTask(model.performSearch(query, std::nullopt, false));
    ASSERT_TRUE(model.searchResults() && !model.searchResults()->isEmpty());
    for (const ThreadSummary &found : *model.searchResults())
        EXPECT_EQ(model.baseThread(found.id), server.thread(found.id));
}

// Snoozing b sends a schedule request, then writes b's state row, and lists b among reminders.
// Undo cancels the schedule and writes the row back with no snooze time.
TEST_F(LiveTriageTest, SnoozeSchedulesWritesTheRowAndListsTheThreadAmongReminders) {
    const ThreadSummary before = *model().selectedThread();
    const auto outcome = startTask(model().snoozeThread(QStringLiteral("  Tomorrow 9am ")));
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("c"));
    // b leaves the list while the hidden set stays empty; the override, checked below with status
    // waiting and the snooze time, is what takes it out.
    EXPECT_TRUE(model().hiddenThreadIDs().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));

    QJsonObject schedule = lastBody(TriageServer::schedulePath());
    // The timezone is taken out and checked only for being non-empty; the rest must match exactly,
    // and the phrase is sent with its spaces unchanged.
    const QString timezone = schedule.take(QStringLiteral("timezone")).toString();
    EXPECT_FALSE(timezone.isEmpty());
    EXPECT_EQ(schedule,
              (QJsonObject{{QStringLiteral("actionType"), QStringLiteral("unsnooze")},
                           {QStringLiteral("linkedAccountId"), QStringLiteral("acc-1")},
                           {QStringLiteral("previewOnly"), false},
                           {QStringLiteral("scheduleInput"), QStringLiteral("  Tomorrow 9am ")},
                           {QStringLiteral("threadId"), QStringLiteral("b")}}));
    ASSERT_EQ(stateWrites().size(), 1);
    // The row carries the time the server scheduled, so the snooze time comes from the schedule's
    // answer.
    EXPECT_EQ(stateWrites().last(),
              (QJsonObject{{QStringLiteral("pinned"), false},
                           {QStringLiteral("snoozed_until"), server.executeAt},
                           {QStringLiteral("thread_id"), QStringLiteral("b")},
                           {QStringLiteral("triage_status"), QStringLiteral("waiting")},
                           {QStringLiteral("user_id"), FakeAuthServer::User().id}}));
    EXPECT_EQ(model().statusMessage(),
              QStringLiteral("Snoozed until ") + formatTimestamp(server.executeAt) + ".");
    ThreadSummary expected = before;
    expected.triageStatus = TriageStatus::waiting;
    expected.snoozedUntil = server.executeAt;
    EXPECT_EQ(model().threadOverrides().value(QStringLiteral("b")), expected);
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());

    // Reminders lists it at once, and a refresh keeps it there.
    awaitTask(model().refreshMailbox());
    model().selectMailboxView(MailboxView::reminders());
    EXPECT_EQ(idsOf(model().visibleThreads()), QStringList{"b"});
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh(MailboxView::reminders()));

    // Undo cancels the schedule and writes the row back without a snooze time.
    awaitTask(model().undoLastAction());
    EXPECT_EQ(lastBody(TriageServer::cancelPath()),
              (QJsonObject{{QStringLiteral("actionType"), QStringLiteral("unsnooze")},
                           {QStringLiteral("linkedAccountId"), QStringLiteral("acc-1")},
                           {QStringLiteral("threadId"), QStringLiteral("b")}}));
    // Undone, the row has pending status and no snoozed_until key at all.
    EXPECT_EQ(stateWrites().last(),
              (QJsonObject{{QStringLiteral("pinned"), false},
                           {QStringLiteral("thread_id"), QStringLiteral("b")},
                           {QStringLiteral("triage_status"), QStringLiteral("pending")},
                           {QStringLiteral("user_id"), FakeAuthServer::User().id}}));
    EXPECT_TRUE(server.scheduled.isEmpty());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Undid snooze."));
    // The reminders view is still selected, and it is empty once the snooze is undone.
    EXPECT_TRUE(model().visibleThreads().isEmpty());
    model().selectMailboxView(MailboxView::inbox());
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

// An undo made while the schedule request is out must wait for it. The cancellation then goes out
// once, and no snoozed state row follows.
TEST_F(LiveTriageTest, AnUndoDuringTheScheduleWaitsForItAndTheScheduleIsCalledOffOnce) {
    const TriageState before = TriageState::of(model());
    // Holds the schedule's answer for 1 s, long enough to undo and check that no cancellation has
    // gone out.
    server.scheduleDelay = 1s;
    const auto snooze = startTask(model().snoozeThread(QStringLiteral("Tomorrow 9am")));
    ASSERT_TRUE(harness.controlPlane.waitForRequests(1));
    const auto undo = startTask(model().undoLastAction());
    EXPECT_EQ(model().visibleThreads(), before.visible);
    // A cancellation sent now could reach the server before the schedule it calls off.
    spinFor(300ms);
    EXPECT_TRUE(sent(TriageServer::cancelPath()).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return snooze->finished && undo->finished; }));

    // The late schedule is called off once, and no snoozed row follows it.
    EXPECT_EQ(sent(TriageServer::cancelPath()).size(), 1);
    EXPECT_TRUE(server.scheduled.isEmpty());
    // The undo came first, so the snooze never writes its state row.
    EXPECT_TRUE(stateWrites().isEmpty());
    EXPECT_EQ(model().visibleThreads(), before.visible);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Undid snooze."));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

// An open snooze prompt names its own target, c, which the snooze acts on instead of the selected
// b; the prompt's kind and target are cleared after.
TEST_F(LiveTriageTest, SnoozeActsOnThePromptsThreadAndClosesThePrompt) {
    model().setActionPromptKind(ActionPromptKind::snooze);
    model().setActionPromptTargetThreadID(QStringLiteral("c"));
    model().updateDerivedModeState();
    awaitTask(model().snoozeThread(QStringLiteral("Tomorrow 9am")));
    EXPECT_EQ(lastBody(TriageServer::schedulePath())[QStringLiteral("threadId")],
              QStringLiteral("c"));
    EXPECT_FALSE(model().actionPromptKind());
    EXPECT_FALSE(model().actionPromptTargetThreadID());
    // The selection takes the snoozed thread's place, as after any thread that leaves.
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("d"));
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"a", "b", "d"}));

    // A target that is gone from the list's threads gives way to the selected thread.
    model().setActionPromptTargetThreadID(QStringLiteral("gone"));
    awaitTask(model().snoozeThread(QStringLiteral("Tomorrow 9am")));
    EXPECT_EQ(lastBody(TriageServer::schedulePath())[QStringLiteral("threadId")],
              QStringLiteral("d"));
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("b"));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

// A phrase of only spaces and newlines is replaced by In 1 hour before it is sent.
TEST_F(LiveTriageTest, ABlankPhraseSnoozesForAnHour) {
    awaitTask(model().snoozeThread(QStringLiteral(" \n ")));
    EXPECT_EQ(lastBody(TriageServer::schedulePath())[QStringLiteral("scheduleInput")],
              QStringLiteral("In 1 hour"));
}

// Whether the schedule is refused or the state row write is refused, the list is put back. Unlike
// a refused mutation, the snooze keeps its undo.
TEST_F(LiveTriageTest, AFailedSnoozeRollsBackAndKeepsItsUndo) {
    const struct {
        const char *name;
        bool scheduleFails;
    } cases[] = {{"schedule refused", true}, {"state row refused", false}};
    // The failure is armed for one row and cleared at the end of it, so the rows do not affect
    // each other.
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const TriageState before = TriageState::of(model());
        if (row.scheduleFails)
            server.scheduleFailure =
                FakeHttpReply::status(422, "Cannot read that time.", "text/plain");
        else
            harness.gateway->failTable(
                QStringLiteral("thread_state"),
                gatewayError(500, QStringLiteral("XX000"), QStringLiteral("database down")));
        awaitTask(model().snoozeThread(QStringLiteral("Tomorrow 9am")));
        EXPECT_EQ(TriageState::of(model()), before);
        ASSERT_TRUE(model().undoState());
        EXPECT_EQ(model().undoState()->operationLabel, QStringLiteral("snooze"));
        EXPECT_FALSE(model().statusMessage().startsWith(QStringLiteral("Snoozed")));
        if (row.scheduleFails) {
            EXPECT_EQ(model().statusMessage(), QStringLiteral("Cannot read that time."));
        }
        // A schedule whose state row could not be stored is called off again.
        EXPECT_TRUE(server.scheduled.isEmpty());
        server.scheduleFailure.reset();
        harness.gateway->clearFailure(QStringLiteral("thread_state"));
        model().setSelectedThread(QStringLiteral("b"));
    }
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

// Applying a label from the prompt toggles it: the first sends add, the second sends remove. A
// move takes b out of the inbox at once, and the thread then shows under the label.
TEST_F(LiveTriageTest, LabelsAreAddedRemovedAndMovedAsTheServerDoes) {
    awaitTask(model().applyLabelFromPrompt(receipts));
    EXPECT_EQ(lastBody(TriageServer::labelPath()),
              (QJsonObject{{QStringLiteral("labelId"), QStringLiteral("L1")},
                           {QStringLiteral("linkedAccountId"), QStringLiteral("acc-1")},
                           {QStringLiteral("operation"), QStringLiteral("add")},
                           {QStringLiteral("threadId"), QStringLiteral("b")}}));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Added Receipts."));
    // The label is added after the labels b already has.
    EXPECT_EQ(model().selectedThread()->labels, (QStringList{"INBOX", "L1"}));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());

    awaitTask(model().applyLabelFromPrompt(receipts));
    EXPECT_EQ(lastBody(TriageServer::labelPath())[QStringLiteral("operation")],
              QStringLiteral("remove"));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Removed Receipts."));
    EXPECT_EQ(model().selectedThread()->labels, QStringList{"INBOX"});

    // Started without waiting, so the checks right after see b gone and c selected before the
    // answer.
    const auto move = startTask(model().applyLabel(receipts, ThreadLabelMutationOperation::move));
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("c"));
    ASSERT_TRUE(waitUntil([&] { return move->finished; }));
    EXPECT_EQ(lastBody(TriageServer::labelPath())[QStringLiteral("operation")],
              QStringLiteral("move"));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Moved to Receipts."));
    // A move offers no undo.
    EXPECT_FALSE(model().undoState());
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
    // Read back after the move's answer, the thread is listed wherever Gmail now files it.
    model().selectMailboxView(MailboxView::label(receipts));
    EXPECT_EQ(idsOf(model().visibleThreads()), QStringList{"b"});
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh(MailboxView::label(receipts)));
}

// A label of another account is refused before any request. A move the server refuses rolls back
// to the same snapshot.
TEST_F(LiveTriageTest, ALabelOfAnotherMailboxIsRefusedAndAFailedMoveRollsBack) {
    const TriageState before = TriageState::of(model());
    // Refused because its account is acc-2 while b belongs to acc-1, even though the label id
    // matches.
    awaitTask(model().applyLabel(otherMailboxLabel, ThreadLabelMutationOperation::add));
    EXPECT_EQ(model().statusMessage(),
              QStringLiteral("Choose a label from the same mailbox as the selected conversation."));
    EXPECT_EQ(TriageState::of(model()), before);
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);

    // A 400 with a plain-text message, which the status shows as is.
    server.failure = FakeHttpReply::status(400, "Label not found.", "text/plain");
    awaitTask(model().applyLabel(receipts, ThreadLabelMutationOperation::move));
    EXPECT_EQ(TriageState::of(model()), before);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Label not found."));
}

// A pin is a state-row write, not a control-plane request. A pinned thread sorts first and stays
// first after a refresh; undo writes pinned false, and a refused write rolls back and withdraws
// the undo.
TEST_F(LiveTriageTest, APinIsWrittenToTheStateRowSurvivesARefreshAndItsUndoWritesBack) {
    awaitTask(model().mutateThread(ThreadMutationOperation::star));
    model().setSelectedThread(QStringLiteral("c"));
    const auto pin = startTask(model().togglePin());
    // The pinned c moves ahead of a, b and d as soon as the pin starts.
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"c", "a", "b", "d"}));
    ASSERT_TRUE(waitUntil([&] { return pin->finished; }));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Pinned conversation."));
    EXPECT_EQ(model().undoState()->operationLabel, QStringLiteral("pin"));
    ASSERT_EQ(stateWrites().size(), 1);
    EXPECT_EQ(stateWrites().last(),
              (QJsonObject{{QStringLiteral("pinned"), true},
                           {QStringLiteral("thread_id"), QStringLiteral("c")},
                           {QStringLiteral("triage_status"), QStringLiteral("pending")},
                           {QStringLiteral("user_id"), FakeAuthServer::User().id}}));
    // The refresh reads the state row back, so the pinned order holds.
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"c", "a", "b", "d"}));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());

    awaitTask(model().undoLastAction());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Undid pin."));
    // Undo writes the row again with pinned false and restores the a, b, c, d order.
    EXPECT_FALSE(stateWrites().last()[QStringLiteral("pinned")].toBool());
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());

    // A refused write puts the pin back and withdraws the undo.
    const TriageState before = TriageState::of(model());
    // Every write to the table is refused from here on, so the next pin fails.
    harness.gateway->failTable(
        QStringLiteral("thread_state"),
        gatewayError(403, QStringLiteral("42501"), QStringLiteral("permission denied")));
    awaitTask(model().togglePin());
    EXPECT_EQ(TriageState::of(model()), before);
    EXPECT_FALSE(model().undoState());
    EXPECT_NE(model().statusMessage(), QStringLiteral("Pinned conversation."));
}

// A pin written for a snoozed thread carries the snooze time and waiting status along, so the row
// keeps the snooze.
TEST_F(LiveTriageTest, APinnedSnoozedThreadKeepsItsSnoozeTimeInTheRow) {
    awaitTask(model().snoozeThread(QStringLiteral("Tomorrow 9am")));
    // Reminders is where the snoozed b is listed, so the pin can act on it there.
    model().selectMailboxView(MailboxView::reminders());
    awaitTask(model().togglePin());
    EXPECT_EQ(stateWrites().last(),
              (QJsonObject{{QStringLiteral("pinned"), true},
                           {QStringLiteral("snoozed_until"), server.executeAt},
                           {QStringLiteral("thread_id"), QStringLiteral("b")},
                           {QStringLiteral("triage_status"), QStringLiteral("waiting")},
                           {QStringLiteral("user_id"), FakeAuthServer::User().id}}));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Pinned conversation."));
}

// A reply keeps its conversation in the reader when the reads no longer bring it. The user's
// actions on it show there at once, as on a listed one, and so do the palette's titles; they stay
// through their answers and the next read, and a second toggle (or the undo) takes the first back.
TEST(LiveTriage, TheConversationAReplyKeepsShowsTheUsersActionsAsAListedOneDoes) {
    using Act = std::function<QCoro::Task<>(DesktopAppModel &)>;
    // The starred state is read from the STARRED label id, both for the check and for the
    // palette's Star or Unstar title.
    const QString starred = QStringLiteral("STARRED");
    const Act star = [](DesktopAppModel &model) { return model.toggleStar(); };
    const Act read = [](DesktopAppModel &model) { return model.toggleRead(); };
    const Act pin = [](DesktopAppModel &model) { return model.togglePin(); };
    const Act label = [](DesktopAppModel &model) { return model.applyLabelFromPrompt(receipts); };
    const Act undo = [](DesktopAppModel &model) { return model.undoLastAction(); };
    // Each row runs a first action and a second that takes it back. The undo row stars, then
    // undoes, and both are judged by the state predicate.
    const struct {
        const char *name;
        Act first;
        Act second;
        // What the action changes.
        std::function<bool(const ThreadSummary &)> state;
    } cases[] = {
        {"star", star, star,
         [starred](const ThreadSummary &thread) { return thread.labels.contains(starred); }},
        {"read", read, read, [](const ThreadSummary &thread) { return thread.unreadCount > 0; }},
        {"pin", pin, pin, [](const ThreadSummary &thread) { return thread.pinned; }},
        {"label", label, label,
         [](const ThreadSummary &thread) { return thread.labels.contains(receipts.id); }},
        {"undo", star, undo,
         [starred](const ThreadSummary &thread) { return thread.labels.contains(starred); }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        LiveMailbox mailbox;
        DesktopAppModel &model = mailbox.model();
        TriageServer &server = mailbox.server;
        model.setSelectedThread(QStringLiteral("b"));
        model.openSelectedThread();
        model.openReply();
        ASSERT_TRUE(model.composerDraft());
        // A hundred newer conversations push it out of what a read brings.
        QList<QJsonObject> rows = mailbox.harness.gateway->rows(QStringLiteral("gmail_threads"));
        for (int index = 0; index < 100; ++index)
            rows.append(threadRow(QStringLiteral("n%1").arg(index), minutesBefore(0)));
        mailbox.harness.gateway->setRows(QStringLiteral("gmail_threads"), rows);
        awaitTask(model.refreshMailbox());
        // b is no longer in the loaded rows, yet the open reply keeps it in the reader.
        ASSERT_FALSE(model.baseThread(QStringLiteral("b")));
        ASSERT_TRUE(model.openThread());
        const bool before = each.state(*model.openThread());

        // Finds the palette title for a command; a missing command gives an empty string, which
        // matches neither expected title.
        const auto title = [&](ShortcutCommandID id) {
            for (const ShortcutCommand &command : model.commands()) {
                if (command.id == id)
                    return command.title;
            }
            return QString();
        };
        // Checks the reader's thread against the expected state and checks that the star and read
        // titles follow the thread as it now shows.
        const auto shows = [&](bool expected, const char *when) {
            SCOPED_TRACE(when);
            const std::optional<ThreadSummary> open = model.openThread();
            ASSERT_TRUE(open);
            EXPECT_EQ(each.state(*open), expected) << threadText(open);
            EXPECT_EQ(title(ShortcutCommandID::toggleStar),
                      open->labels.contains(starred) ? "Unstar conversation" : "Star conversation");
            EXPECT_EQ(title(ShortcutCommandID::toggleRead),
                      open->unreadCount > 0 ? "Mark read" : "Mark unread");
        };
        // The first pass flips the state from before; the second flips it back, so both passes
        // expect the opposite of the one before.
        for (const bool first : {true, false}) {
            const bool expected = first ? !before : before;
            // A fresh gate per pass holds the answer, so the at-once check runs before anything is
            // answered.
            server.gate = std::make_shared<FakeHttpGate>();
            const auto acting = startTask((first ? each.first : each.second)(model));
            shows(expected, "at once");
            server.gate->open();
            // Cleared so the next pass installs a gate of its own.
            server.gate = nullptr;
            ASSERT_TRUE(waitUntil([&] { return acting->finished; }));
            shows(expected, "answered");
            awaitTask(model.refreshMailbox());
            ASSERT_FALSE(model.baseThread(QStringLiteral("b")));
            shows(expected, "read again");
            // The server holds the same state the reader shows.
            EXPECT_EQ(each.state(server.thread(QStringLiteral("b"))), expected);
        }
    }
}

// An action still waiting when a read stops bringing the reply's conversation, then refused by
// Gmail, leaves nothing of it in the reader: the conversation shows as last read.
TEST_F(LiveTriageTest, AnActionRefusedAfterTheReplysConversationLeftTheReadsLeavesNothingBehind) {
    // Star b while the reply keeps it open, with the answer held and set to fail. Then push b out
    // of the reads. Once the refusal lands, the reader shows b as it was before the star.
    model().openSelectedThread();
    model().openReply();
    const ThreadSummary before = *model().openThread();
    server.failure = FakeHttpReply::status(500, "Gmail is down.", "text/plain");
    server.gate = std::make_shared<FakeHttpGate>();
    const auto starring = startTask(model().toggleStar());
    // The star shows at once on the open thread, before the answer.
    ASSERT_TRUE(model().openThread()->labels.contains(QStringLiteral("STARRED")));

    // 100 newer rows push b out of what a refresh reads.
    QList<QJsonObject> rows = harness.gateway->rows(QStringLiteral("gmail_threads"));
    for (int index = 0; index < 100; ++index)
        rows.append(threadRow(QStringLiteral("n%1").arg(index), minutesBefore(0)));
    harness.gateway->setRows(QStringLiteral("gmail_threads"), rows);
    awaitTask(model().refreshMailbox());
    ASSERT_FALSE(model().baseThread(QStringLiteral("b")));
    server.gate->open();
    ASSERT_TRUE(waitUntil([&] { return starring->finished; }));

    EXPECT_EQ(model().statusMessage(), QStringLiteral("Gmail is down."));
    // Nothing of the refused star remains; the thread is as it was last read.
    EXPECT_EQ(model().openThread(), before) << threadText(model().openThread());
}

// Every row has both actions refused: star and star again, star then archive, label twice, pin
// twice, and snooze then pin. Each row checks that b and the compared views show the server's
// unchanged thread, before a refresh and after it.
TEST(LiveTriage, ActionsGmailRefusesWhileOthersWaitLeaveTheListAsGmailHoldsIt) {
    // Two actions on one conversation, the second made before the first answers; Gmail refuses
    // both. Each refusal leaves the line, and what remains shows: nothing the first action
    // made up survives the second's refusal, now or after a refresh.
    using Act = std::function<QCoro::Task<>(LiveMailbox &)>;
    // A 200 ms delay keeps the first action out while the second is made.
    const auto refuseActions = [](LiveMailbox &mailbox) {
        mailbox.server.failure = FakeHttpReply::status(503, "Gmail is unavailable.", "text/plain");
        mailbox.server.delay = 200ms;
    };
    // The state table answers late and refuses every write, for the rows whose actions write state
    // rows.
    const auto refuseStateRows = [](LiveMailbox &mailbox) {
        mailbox.harness.gateway->delayTable(QStringLiteral("thread_state"), 200ms);
        mailbox.harness.gateway->failTable(
            QStringLiteral("thread_state"),
            gatewayError(503, QStringLiteral("XX000"), QStringLiteral("database down")));
    };
    const Act star = [](LiveMailbox &mailbox) { return mailbox.model().toggleStar(); };
    const Act pin = [](LiveMailbox &mailbox) { return mailbox.model().togglePin(); };
    const Act label = [](LiveMailbox &mailbox) {
        return mailbox.model().applyLabelFromPrompt(receipts);
    };
    const struct {
        const char *name;
        std::function<void(LiveMailbox &)> refuse;
        Act first;
        Act second;
        MailboxView view;
    } cases[] = {
        {"star, star again", refuseActions, star, star, MailboxView::starred()},
        {"star, archive", refuseActions, star,
         [](LiveMailbox &mailbox) {
             return mailbox.model().mutateThread(ThreadMutationOperation::archive);
         },
         MailboxView::starred()},
        {"label, label again", refuseActions, label, label, MailboxView::label(receipts)},
        {"pin, pin again", refuseStateRows, pin, pin, MailboxView::inbox()},
        {"snooze, pin the snoozed",
         [&](LiveMailbox &mailbox) {
             mailbox.server.scheduleFailure =
                 FakeHttpReply::status(503, "Gmail is unavailable.", "text/plain").after(200ms);
             refuseStateRows(mailbox);
         },
         [](LiveMailbox &mailbox) {
             return mailbox.model().snoozeThread(QStringLiteral("Tomorrow 9am"));
         },
         [](LiveMailbox &mailbox) {
             // The reminders view lists the snoozed conversation at once.
             mailbox.model().selectMailboxView(MailboxView::reminders());
             mailbox.model().setSelectedThread(QStringLiteral("b"));
             return mailbox.model().togglePin();
         },
         MailboxView::reminders()},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        LiveMailbox mailbox;
        DesktopAppModel &model = mailbox.model();
        TriageServer &server = mailbox.server;
        // The server's b before anything; because both actions are refused, the server still holds
        // it at the end.
        const ThreadSummary held = server.thread(QStringLiteral("b"));
        row.refuse(mailbox);
        const auto first = startTask(row.first(mailbox));
        const auto second = startTask(row.second(mailbox));
        ASSERT_TRUE(waitUntil([&] { return first->finished && second->finished; }));
        // Failures are cleared so the refresh in the check can read.
        server.failure.reset();
        server.scheduleFailure.reset();
        mailbox.harness.gateway->clearFailure(QStringLiteral("thread_state"));
        EXPECT_EQ(server.thread(QStringLiteral("b")), held);

        // Compares b and both the inbox and the row's own view with a fresh read of the server.
        const auto check = [&] {
            EXPECT_EQ(model.baseThread(QStringLiteral("b")), held);
            for (const MailboxView &view : {MailboxView::inbox(), row.view}) {
                model.selectMailboxView(view);
                EXPECT_EQ(model.visibleThreads(), server.listAfterFullRefresh(view));
            }
        };
        check();
        awaitTask(model.refreshMailbox());
        check();
    }
}

// Demo mode, with an undo that lapses after 150 ms; each test starts from a bootstrapped model
// with at least three threads.
class UndoLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the model is made so the bootstrapped model uses it.
        harness.durations.undoLifetime = 150ms;
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_GE(model().visibleThreads().size(), 3);
    }
    DesktopAppModel &model() { return *harness.model; }

    AppModelHarness harness{HarnessMode::demo};
};

// In demo mode an archive only hides the thread locally. Once the undo lapses, undoing does
// nothing and b stays hidden; no request goes out.
TEST_F(UndoLifetimeTest, InDemoModeActionsStayLocalAndTheUndoLapses) {
    const QString first = model().selectedThread()->id;
    awaitTask(model().mutateThread(ThreadMutationOperation::archive));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Local demo: archive."));
    EXPECT_TRUE(model().hiddenThreadIDs().contains(first));
    ASSERT_TRUE(model().undoState());
    // Waits for the 150 ms lifetime to run out.
    ASSERT_TRUE(waitUntil([&] { return !model().undoState(); }));
    awaitTask(model().undoLastAction());
    EXPECT_TRUE(model().hiddenThreadIDs().contains(first));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Local demo: archive."));
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
}

// A second action replaces the first's undo. The first's expiry must not clear the second's, and
// undoing takes back only the archive, so the thread stays starred.
TEST_F(UndoLifetimeTest, ASecondActionReplacesTheUndoAndTheFirstsExpiryLeavesItAlone) {
    // The model is made again with a 10 s lifetime, so only the replacement, not the lapse, can
    // change the undo during the test.
    harness.model.reset();
    harness.durations.undoLifetime = 10s;
    awaitTask(harness.makeModel().bootstrap());
    const QList<ThreadSummary> before = model().visibleThreads();
    awaitTask(model().mutateThread(ThreadMutationOperation::star));
    const UndoState first = *model().undoState();
    awaitTask(model().mutateThread(ThreadMutationOperation::archive));
    const UndoState second = *model().undoState();
    EXPECT_NE(first, second);
    // The first expiry was cancelled by the second action: it ends without touching the undo.
    spinFor(50ms);
    EXPECT_EQ(model().undoState(), second);

    awaitTask(model().undoLastAction());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Undid archive."));
    // The thread first in the list is both starred and archived; undoing the archive returns it
    // with STARRED added after its other labels.
    ThreadSummary starred = before.first();
    starred.labels.append(QStringLiteral("STARRED"));
    EXPECT_EQ(model().visibleThreads().first(), starred);
}

// The local status texts for pin, label add, move and snooze in demo mode, and a snooze shown
// through its override's time rather than the hidden set.
TEST_F(UndoLifetimeTest, DemoSnoozeLabelAndPinTexts) {
    const bool pinned = model().selectedThread()->pinned;
    awaitTask(model().togglePin());
    EXPECT_EQ(model().statusMessage(), pinned ? QStringLiteral("Unpinned conversation.")
                                              : QStringLiteral("Pinned conversation."));
    // A label with the selected thread's own account, so the label actions are accepted.
    const MailboxLabel label{QStringLiteral("X"), model().selectedThread()->linkedAccountID,
                             QStringLiteral("Work"), QStringLiteral("user")};
    awaitTask(model().applyLabel(label, ThreadLabelMutationOperation::add));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Local demo: updated Work."));
    awaitTask(model().applyLabel(label, ThreadLabelMutationOperation::move));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Local demo: moved to Work."));
    // The thread selected after the move, which the snooze then acts on.
    const QString next = model().selectedThread()->id;
    awaitTask(model().snoozeThread(QString()));
    EXPECT_TRUE(model().statusMessage().startsWith(QStringLiteral("Local demo: snoozed until ")));
    // The snoozed thread is not hidden; its override carries the snooze time, and undo clears it
    // with no request sent.
    EXPECT_FALSE(model().hiddenThreadIDs().contains(next));
    EXPECT_TRUE(model().threadOverrides().value(next).snoozedUntil);
    awaitTask(model().undoLastAction());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Undid snooze."));
    EXPECT_FALSE(model().threadOverrides().value(next).snoozedUntil);
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
}

} // namespace desktop_app_model_triage_test
} // namespace kestrevale::testing
