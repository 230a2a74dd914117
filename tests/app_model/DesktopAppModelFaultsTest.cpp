// The model over services whose backend misbehaves once: a dropped connection, a socket closed
// under it, an error status, a call that never answers. Each time the user is told in plain
// words, nothing typed is lost, and the next attempt goes through.

#include "app_model/SignedInComposeFixture.h"
#include "app_model/TriageServer.h"
#include "model/DisplayFormatting.h"

#include "support/BackendRowFixtures.h"

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_faults_test {

// The exact status text the model shows when a backend reply is cut off; tests compare status
// lines to it verbatim, so a change in the model's wording must be made here too.
const QString connectionLost = QStringLiteral("The network connection was lost.");
// The status expected when a call gets no answer before the client's deadline, as with the
// never-answering actions and sends below.
const QString timedOut = QStringLiteral("The request timed out.");
// Of a reply in the conversation "the plan".
const QString checkingSend = QStringLiteral("The reply to ") +
                             isolatedName(QStringLiteral("the plan")) +
                             QStringLiteral(" may have gone out. Kestrevale is checking whether "
                                            "it was sent.");

// Signed-in fixture with a composer at hand; this adds a shorter control-plane deadline, a wait
// for the mailbox channel join, and a TriageServer for the thread-action tests.
class FaultsTest : public SignedInComposeFixture {
protected:
    // The constructor body runs before SetUp, so the short-deadline client is already in place
    // when the base fixture's SetUp runs.
    FaultsTest() {
        // A silent control plane is given up on sooner than in use, to keep the tests short.
        harness.controlPlaneClient = std::make_unique<ControlPlaneClient>(
            harness.environment, harness.network, scaledDeadline(2s));
    }

    void SetUp() override {
        SignedInComposeFixture::SetUp();
        // Tests broadcast on the mailbox topic straight away, so each waits for the join first; if
        // the join never comes, the fatal assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(waitUntil([&] { return harness.realtime.isJoined(harness.mailboxTopic()); }));
    }

    void TearDown() override {
        // Ends the replies that were scripted never to come.
        harness.controlPlane.closeAllConnections();
        // Connections are closed on both the control plane and the gateway's server.
        harness.gateway->server().closeAllConnections();
    }

    // A linear search of the model's current threads by id; it serves as a wait condition because
    // reloads land asynchronously.
    bool hasThread(const QString &id) const {
        const QList<ThreadSummary> threads = harness.model->threads();
        return std::any_of(threads.cbegin(), threads.cend(),
                           [&](const ThreadSummary &thread) { return thread.id == id; });
    }

    // The ways the realtime socket goes that allow reconnecting.
    struct SocketLoss {
        // The label given to SCOPED_TRACE, so a failure shows which kind of loss it came from.
        const char *name;
        // Makes the realtime server lose the app's socket; each loop pass calls it once.
        std::function<void()> lose;
    };
    // Returns two losses: a drop with no close frame, and a close with WebSocket code 1011
    // (internal error). The lambdas capture this, so the list must not outlive the fixture.
    QList<SocketLoss> socketLosses() {
        return {
            {"dropped", [this] { harness.realtime.dropConnections(); }},
            {"closed with 1011",
             [this] { harness.realtime.closeConnections(1011, QStringLiteral("internal error")); }},
        };
    }

    // Built from the harness before the constructor body runs. Setting its failure makes the
    // thread actions fail with that reply, and listAfterFullRefresh gives the list a full reload
    // should then show.
    TriageServer server{harness};
};

TEST_F(FaultsTest, AReloadWhoseReadIsCutOffSaysSoAndTheNextNoticeLoadsTheMail) {
    // A snapshot taken before the failed reload, used to show that a cut-off read leaves the list
    // unchanged.
    const QList<ThreadSummary> threads = model().threads();
    // The row is already on the gateway, but failTable makes every read of the table drop, so t3
    // can only show after the failure is cleared.
    harness.gateway->addRow(QStringLiteral("gmail_threads"),
                            threadRow(QStringLiteral("t3"), minutesBefore(0)));
    harness.gateway->failTable(QStringLiteral("gmail_threads"), FakeHttpReply::dropConnection());
    // A baseline read count; the check below proves the notice really started a read and that the
    // status did not come from elsewhere.
    const int before = harness.snapshotReads();

    harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
    ASSERT_TRUE(waitUntil([&] { return model().statusMessage() == connectionLost; }))
        << model().statusMessage().toStdString();
    EXPECT_GT(harness.snapshotReads(), before);
    EXPECT_FALSE(model().isLoadingMailbox());
    EXPECT_EQ(model().threads(), threads);

    // Once the failure is cleared, a second notice is what triggers the successful read.
    harness.gateway->clearFailure(QStringLiteral("gmail_threads"));
    harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
    ASSERT_TRUE(waitUntil([&] { return hasThread(QStringLiteral("t3")); }));
    // The thread can appear before the load ends, so the status line is checked only after the
    // loading flag is down.
    ASSERT_TRUE(waitUntil([&] { return !model().isLoadingMailbox(); }));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Inbox updated."));
}

TEST_F(FaultsTest, AReadCutOffOnceIsRetriedOrReportedButNeverLeavesTheLoadingFlagUp) {
    harness.gateway->addRow(QStringLiteral("gmail_threads"),
                            threadRow(QStringLiteral("t3"), minutesBefore(0)));
    // Unlike failTable, failNext drops only the next read of the table.
    harness.gateway->failNext(QStringLiteral("gmail_threads"), FakeHttpReply::dropConnection());
    model().setStatusMessage(QStringLiteral("before"));

    // The model may retry the cut-off read itself or report it; either way the flag must be down
    // when the task ends.
    awaitTask(model().refreshMailbox());
    EXPECT_FALSE(model().isLoadingMailbox());
    // If no retry took the row in, the loss must have been reported. Only one read was set to
    // fail, so one more refresh must load t3.
    if (!hasThread(QStringLiteral("t3"))) {
        EXPECT_EQ(model().statusMessage(), connectionLost);
        awaitTask(model().refreshMailbox());
    }
    EXPECT_TRUE(hasThread(QStringLiteral("t3")));
}

TEST_F(FaultsTest, ADraftWhoseSaveWasCutOffKeepsItsTextThroughRefreshesAndIsSentLater) {
    // Every drafts request fails during the first part of the test, including the save that
    // follows the edit.
    harness.gateway->failTable(QStringLiteral("drafts"), FakeHttpReply::dropConnection());
    const Draft draft = openEditedReply(QStringLiteral("<p>Typed while the gateway was down</p>"));

    // The send saves first and stops when that fails.
    awaitTask(model().sendNow());
    EXPECT_EQ(model().statusMessage(),
              QStringLiteral("The draft could not be saved, so it was not sent: ") +
                  isolatedName(connectionLost));
    // No send request reached the control plane, so the failed save stopped the send before it
    // went out.
    EXPECT_TRUE(harness.controlPlane.requestsTo(sendPath()).isEmpty());
    EXPECT_EQ(model().composerDraft(), draft);

    // Put away, then the backend's list comes in: it has never seen this text.
    model().handleEscape();
    // Escape closed the composer, so the typed text now exists only in the model's local copy.
    ASSERT_FALSE(model().composerDraft());
    awaitTask(model().refreshMailbox());
    // The reads of a reload run side by side and the failing drafts read ends it, so the drafts
    // read is the one each reload is sure to make.
    const qsizetype draftReads = draftWrites("GET");
    harness.realtime.broadcast(harness.draftsTopic(), QStringLiteral("invalidate"));
    ASSERT_TRUE(
        waitUntil([&] { return draftWrites("GET") > draftReads && !model().isLoadingMailbox(); }));
    // The unsaved local text survives a reload whose drafts read failed.
    EXPECT_EQ(localDraft(draft.id), draft);

    // With the failure cleared, reopening the reply must bring back the same draft, and sending
    // saves it first, so the stored html_body afterwards matches the typed text.
    harness.gateway->clearFailure(QStringLiteral("drafts"));
    model().openReply();
    ASSERT_EQ(model().composerDraft(), draft);
    awaitTask(model().sendNow());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Draft sent through the control plane."));
    EXPECT_EQ(storedDraft(draft.id).value(QStringLiteral("html_body")).toString(), draft.htmlBody);
    // Exactly one send request: the failed first attempt made none.
    EXPECT_EQ(harness.controlPlane.requestsTo(sendPath()).size(), 1);
}

TEST_F(FaultsTest, ASendPressedWhileAnEarlierSaveIsOutIsNotEndedByThatSavesFailure) {
    // The save of the last keystroke is out when the gateway comes back and Send is pressed;
    // that save's failure arrives after the press.
    const auto answer = std::make_shared<FakeHttpGate>();
    // The first drafts write answers 503, but only once the gate is opened. This holds the save's
    // failure back until after Send is pressed.
    harness.gateway->failNext(
        QStringLiteral("drafts"),
        gatewayError(503, QStringLiteral("XX000"), "database asleep").heldBy(answer));
    const Draft draft = openEditedReply(QStringLiteral("<p>Typed as the gateway came back</p>"));
    // Waits until the save's POST is out and held at the gate.
    ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") == 1; }));
    // startTask runs sendNow without waiting for it, so the gate can be opened while the send is
    // in flight.
    const auto send = startTask(model().sendNow());
    // Releasing the held 503 now delivers the earlier save's failure after the press; the send
    // must still save and go out.
    answer->open();

    ASSERT_TRUE(waitUntil([&] { return send->finished; }));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Draft sent through the control plane."));
    EXPECT_EQ(storedDraft(draft.id).value(QStringLiteral("html_body")).toString(), draft.htmlBody);
    EXPECT_EQ(harness.controlPlane.requestsTo(sendPath()).size(), 1);
}

TEST_F(FaultsTest, ASavedDraftIsTheBackendsAgainOnceItsNewestTextLanded) {
    // The first send's save is dropped. After the failure is cleared, the model holds a local copy
    // the backend has never seen.
    harness.gateway->failTable(QStringLiteral("drafts"), FakeHttpReply::dropConnection());
    Draft draft = openEditedReply(QStringLiteral("<p>First try</p>"));
    awaitTask(model().sendNow());
    harness.gateway->clearFailure(QStringLiteral("drafts"));

    // The next edit lands; from then on the backend's copy is the one to show.
    draft.htmlBody = QStringLiteral("<p>Second try</p>");
    model().editComposerDraft(draft);
    ASSERT_TRUE(waitUntil([&] {
        return storedDraft(draft.id).value(QStringLiteral("html_body")).toString() ==
               draft.htmlBody;
    }));
    // Its answer heard too: a read begun before that would show the saved copy.
    ASSERT_TRUE(waitUntil([&] { return !model().draftLine(draft.id); }));
    model().handleEscape();
    // Changes the body directly in the gateway's rows, not through the model. The refresh below
    // must then show the backend's text, not the model's earlier local copy.
    QList<QJsonObject> rows = harness.gateway->rows(QStringLiteral("drafts"));
    for (QJsonObject &row : rows) {
        if (row.value(QStringLiteral("id")).toString() == draft.id)
            row.insert(QStringLiteral("html_body"), QStringLiteral("<p>Edited elsewhere</p>"));
    }
    harness.gateway->setRows(QStringLiteral("drafts"), rows);
    awaitTask(model().refreshMailbox());
    // Asserted first so that the next line never dereferences an empty result.
    ASSERT_TRUE(localDraft(draft.id));
    EXPECT_EQ(localDraft(draft.id)->htmlBody, QStringLiteral("<p>Edited elsewhere</p>"));
}

TEST_F(FaultsTest, AStateWriteCutOffPutsThePinBackAndSaysWhy) {
    // The list and overrides as they were before the failed pin, which the failure must restore.
    const QList<ThreadSummary> visible = model().visibleThreads();
    const auto overrides = model().threadOverrides();
    harness.gateway->failTable(QStringLiteral("thread_state"), FakeHttpReply::dropConnection());

    // With thread_state writes dropped, the toggle must leave the list and overrides as captured
    // and record no undo.
    awaitTask(model().togglePin());
    EXPECT_EQ(model().visibleThreads(), visible);
    EXPECT_EQ(model().threadOverrides(), overrides);
    EXPECT_FALSE(model().undoState());
    EXPECT_EQ(model().statusMessage(), connectionLost);

    harness.gateway->clearFailure(QStringLiteral("thread_state"));
    awaitTask(model().togglePin());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Pinned conversation."));
    awaitTask(model().refreshMailbox());
    // After a real reload the list matches the server's full-refresh list, so the pin written on
    // the retry is the backend's too.
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

TEST_F(FaultsTest, ActionsThatNeverAnswerTimeOutRollBackAndTheNextGoesThrough) {
    // The move target; the later label tests build the same label.
    const MailboxLabel receipts{QStringLiteral("L2"), QStringLiteral("acc-1"),
                                QStringLiteral("Receipts"), QStringLiteral("user")};
    // Each entry pairs an action with the thread it acts on and the status expected on success. An
    // empty done means the archive's message goes unchecked.
    const struct {
        const char *name;
        QString thread;
        std::function<QCoro::Task<>()> act;
        QString done;
    } actions[] = {
        {"archive", QStringLiteral("t1"),
         [&] { return model().mutateThread(ThreadMutationOperation::archive); }, QString()},
        {"move", QStringLiteral("t2"),
         [&] { return model().applyLabel(receipts, ThreadLabelMutationOperation::move); },
         QStringLiteral("Moved to Receipts.")},
    };
    for (const auto &action : actions) {
        SCOPED_TRACE(action.name);
        // Each pass starts with its thread selected and open and no undo, then snapshots the list
        // and the hidden ids that the timeout must restore.
        model().setSelectedThreadID(action.thread);
        model().setOpenThreadID(action.thread);
        model().setUndoState(std::nullopt);
        const QList<ThreadSummary> visible = model().visibleThreads();
        const QSet<QString> hidden = model().hiddenThreadIDs();
        // Every TriageServer reply now never comes, so only the client's deadline, scaled from 2s,
        // can end the action.
        server.failure = FakeHttpReply::never();

        const auto outcome = startTask(action.act());
        // The 15s limit leaves room for the client's scaled deadline before this wait gives up.
        ASSERT_TRUE(waitUntil([&] { return outcome->finished; }, 15s));
        EXPECT_EQ(model().visibleThreads(), visible);
        EXPECT_EQ(model().hiddenThreadIDs(), hidden);
        EXPECT_FALSE(model().undoState());
        EXPECT_EQ(model().statusMessage(), timedOut);

        // Clears the failure and closes the held connections before the retry.
        server.failure.reset();
        harness.controlPlane.closeAllConnections();
        awaitTask(action.act());
        // Archive has no expected text, so for it only the absence of the timeout message is
        // checked.
        EXPECT_NE(model().statusMessage(), timedOut);
        if (!action.done.isEmpty()) {
            EXPECT_EQ(model().statusMessage(), action.done);
        }
        EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
    }
}

TEST_F(FaultsTest, ASendThatNeverAnswersKeepsTheReplyInTheComposerAndCanBeSentAgain) {
    // Every send POST hangs until its connection is closed.
    harness.controlPlane.on("POST", sendPath(), FakeHttpReply::never());
    Draft draft = openEditedReply(QStringLiteral("<p>Please keep me</p>"));
    // Recipients and subject are changed, so the draft compared after the failure differs from the
    // opened one in more than its body; the subject matches the conversation named in
    // checkingSend.
    draft.to = QStringList{QStringLiteral("grace@example.com"), QStringLiteral("ada@example.com")};
    draft.subject = QStringLiteral("Re: the plan");
    model().editComposerDraft(draft);

    const auto send = startTask(model().sendNow());
    // Nobody knows whether a send that went out unanswered acted: the backend's drafts say.
    ASSERT_TRUE(waitUntil([&] { return model().statusMessage() == checkingSend; }, 15s));
    ASSERT_TRUE(waitUntil([&] { return send->finished; }, 15s));
    // After the check, the model reports the reply as not sent and keeps the composer open on the
    // edited draft, with no send marked in progress.
    EXPECT_EQ(model().statusMessage(), QStringLiteral("The reply was not sent."));
    EXPECT_EQ(model().composerDraft(), draft);
    EXPECT_EQ(model().mode(), DesktopMode::composer);
    EXPECT_FALSE(model().isSending(draft.id));

    // Replaces the hanging route with a 200 carrying an ok result, then closes the held connection
    // before the retry.
    harness.controlPlane.on(
        "POST", sendPath(),
        FakeHttpReply::json(200, R"({"ok":true,"result":{"id":"sent-1","threadId":"t1"}})"));
    harness.controlPlane.closeAllConnections();
    awaitTask(model().sendNow());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Draft sent through the control plane."));
    // A send that succeeds clears the composer.
    EXPECT_FALSE(model().composerDraft());
}

TEST_F(FaultsTest, ASendRefusedOnceKeepsANewMessageWhole) {
    // Only the next send POST gets a 500 with that reason text; the one after it goes through.
    harness.controlPlane.failNext("POST", sendPath(),
                                  FakeHttpReply::status(500, "Internal Server Error"));
    model().newMessage();
    ASSERT_TRUE(model().composerDraft());
    Draft draft = *model().composerDraft();
    draft.to = QStringList{QStringLiteral("ada@example.com")};
    draft.subject = QStringLiteral("Lunch");
    draft.htmlBody = QStringLiteral("<p>Thursday?</p>");
    model().editComposerDraft(draft);

    awaitTask(model().sendNow());
    // The reason text of the 500 becomes the status line as it was sent.
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Internal Server Error"));
    EXPECT_EQ(model().composerDraft(), draft);

    awaitTask(model().sendNow());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Draft sent through the control plane."));
    // Two send requests: the refused one and the retry.
    EXPECT_EQ(harness.controlPlane.requestsTo(sendPath()).size(), 2);
}

TEST_F(FaultsTest, AnErrorStatusWithoutABodyStillSaysTheActionFailed) {
    const MailboxLabel receipts{QStringLiteral("L2"), QStringLiteral("acc-1"),
                                QStringLiteral("Receipts"), QStringLiteral("user")};
    const QList<ThreadSummary> visible = model().visibleThreads();
    // A 500 with no body, so the model has no server text to show and must still report the
    // failure.
    server.failure = FakeHttpReply::status(500);

    awaitTask(model().applyLabel(receipts, ThreadLabelMutationOperation::move));
    // The failed move leaves the list as it was before.
    EXPECT_EQ(model().visibleThreads(), visible);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Request failed."));

    server.failure.reset();
    awaitTask(model().applyLabel(receipts, ThreadLabelMutationOperation::move));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Moved to Receipts."));
    EXPECT_EQ(model().visibleThreads(), server.listAfterFullRefresh());
}

TEST_F(FaultsTest, AServersErrorTextReachesTheStatusLineAsOnePlainRun) {
    const MailboxLabel receipts{QStringLiteral("L2"), QStringLiteral("acc-1"),
                                QStringLiteral("Receipts"), QStringLiteral("user")};
    // Drawn as sent, the override would show "Error exe.txt done".
    server.failure = FakeHttpReply::status(400, QStringLiteral("Error \u202Eenod txt.exe").toUtf8(),
                                           "text/plain");
    // The move fails with the 400 set on the server just above.
    awaitTask(model().applyLabel(receipts, ThreadLabelMutationOperation::move));
    // The expected text is the server's text with the override character removed and the rest left
    // in its stored order.
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Error enod txt.exe"));
}

TEST_F(FaultsTest, AfterTheSocketIsLostTheChannelsAreJoinedAgainAndNoticesLoadMail) {
    const QList<SocketLoss> losses = socketLosses();
    // Ids start at t3, after the t1 and t2 that other tests act on, and each loss adds a fresh id
    // so one pass can't be satisfied by the previous pass's row.
    int thread = 3;
    for (const auto &loss : losses) {
        SCOPED_TRACE(loss.name);
        // A rise in accepted connections shows a new socket was opened; isJoined alone could still
        // be true from before the loss.
        const int accepted = harness.realtime.acceptedConnectionCount();
        loss.lose();
        ASSERT_TRUE(waitUntil([&] {
            return harness.realtime.acceptedConnectionCount() > accepted &&
                   harness.realtime.isJoined(harness.mailboxTopic()) &&
                   harness.realtime.isJoined(harness.draftsTopic());
        }));
        // The reload that catches up after the rejoin ends and leaves the flag down.
        ASSERT_TRUE(waitUntil([&] { return !model().isLoadingMailbox(); }));

        const QString id = QStringLiteral("t%1").arg(thread++);
        harness.gateway->addRow(QStringLiteral("gmail_threads"), threadRow(id, minutesBefore(0)));
        harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
        ASSERT_TRUE(waitUntil([&] { return hasThread(id); }));
        // The status after the rejoin reload is checked once the new thread has arrived through a
        // notice on the new socket.
        EXPECT_EQ(model().statusMessage(), QStringLiteral("Inbox updated."));
    }
}

TEST_F(FaultsTest, WhatChangedWhileTheSocketWasDownAppearsOnceItIsJoinedAgain) {
    const QList<SocketLoss> losses = socketLosses();
    int item = 3;
    for (const auto &loss : losses) {
        SCOPED_TRACE(loss.name);
        // Clears the status so that "Inbox updated." below can only come from this pass's reload.
        model().setStatusMessage(QString());
        const int accepted = harness.realtime.acceptedConnectionCount();
        // Baseline for bounding how many reloads the reconnect causes.
        const int reads = harness.snapshotReads();
        loss.lose();
        // Written while no notice can reach the app; none is sent afterwards either.
        const QString threadID = QStringLiteral("t%1").arg(item);
        const QString draftID = QStringLiteral("d%1").arg(item++);
        harness.gateway->addRow(QStringLiteral("gmail_threads"),
                                threadRow(threadID, minutesBefore(0)));
        harness.gateway->addRow(QStringLiteral("drafts"), draftRow(draftID, minutesBefore(0)));

        // No notice is broadcast for these rows, so only the catch-up after reconnecting can bring
        // them in, and that reload must load both tables.
        ASSERT_TRUE(waitUntil([&] {
            return harness.realtime.acceptedConnectionCount() > accepted && hasThread(threadID) &&
                   localDraft(draftID) && !model().isLoadingMailbox();
        }));
        EXPECT_EQ(model().statusMessage(), QStringLiteral("Inbox updated."));
        // One reload per channel at most; two arriving together may share one.
        EXPECT_GE(harness.snapshotReads(), reads + 1);
        EXPECT_LE(harness.snapshotReads(), reads + 2);
    }
}

} // namespace desktop_app_model_faults_test
} // namespace kestrevale::testing
