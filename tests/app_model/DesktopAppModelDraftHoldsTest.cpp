// What the user wrote is never undone by what steps around a draft's line: a sign-in that lapses
// or ends while a save or send is out, a read answered after a save landed, a crash between two
// writes, an answer lost on the way back.

#include "app_model/DraftLineFixture.h"

#include "model/DisplayFormatting.h"

#include <QDir>
#include <QFile>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_draft_holds_test {

// The table name handed to the gateway's delayTable, failTable, failNext, clearFailure and
// setLateWrites calls below, so every delay and fault in this file touches only the drafts table,
// except where gmail_threads is named.
const QString drafts = QStringLiteral("drafts");

// Looped cases run one after another on the same model and gateway. Each case therefore undoes the
// delays, faults and late writes it set before the next case starts, or lets them end on their
// own.
class DraftHoldsTest : public DraftLineFixture {
protected:
    // After a crash, a save the file says was out holds the draft's next one back until its
    // time-out: short here.
    DraftHoldsTest() { gatewayTimeout = 3s; }

    // Types `words` after what the composer holds and waits until the backend holds it all.
    Draft typeAndLand(const QStringList &words) {
        // EXPECT rather than ASSERT records a failure but still hands the draft back. The streamed
        // backend text shows how far the save got.
        const Draft draft = type(words);
        EXPECT_TRUE(waitUntil([&] {
            // Matching text alone is not enough: a save of that text may still be followed by
            // another write. settled also requires that nothing for the draft is out.
            return storedText(draft.id) == draft.plainTextBody && settled(draft.id);
        })) << storedText(draft.id).toStdString();
        return draft;
    }
};

// After a lapse and a new sign-in by the same user, the draft's line must still serve that user. A
// save out at the lapse leaves a draft that can be typed in and sent. A send out at the lapse ends
// with exactly one mail.
TEST_F(DraftHoldsTest, ALapsedSignInWhileASaveOrSendIsOutLeavesTheLineWorkingForTheSameUser) {
    const struct {
        const char *name;
        bool sendOut;
    } cases[] = {{"a save is out", false}, {"a send is out", true}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        Draft draft = typeAndLand({QStringLiteral("First")});
        std::shared_ptr<TaskOutcome<void>> send;
        // The 400 ms send delay keeps the press unfinished when the sign-in lapses. Waiting for
        // the mail count first makes the lapse fall after the mail went out.
        if (row.sendOut) {
            actions->setSendDelay(400ms);
            send = startTask(model().sendNow());
            ASSERT_TRUE(waitUntil([&] { return actions->mailsSentOf(draft.id) == 1; }));
        } else {
            // Every drafts request now takes 400 ms, so the save of the added word is still out
            // when the sign-in lapses below.
            harness.gateway->delayTable(drafts, 400ms);
            draft = type({QStringLiteral("words")});
            // At least two POSTs: the one that landed "First" and the one now carrying "First
            // words".
            ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") >= 2; }));
        }
        lapseSignIn();
        // The answer comes while nobody is signed in.
        ASSERT_TRUE(waitUntil([&] { return settled(draft.id); }));
        // Both delays are dropped before signing in again. Otherwise the sign-in's reads and the
        // next case's writes would be slowed too.
        harness.gateway->delayTable(drafts, 0ms);
        actions->setSendDelay(0ms);
        signInAgain();

        // A send that answered during the lapse has ended the draft. There is no composer step for
        // this case, so the loop moves on.
        if (row.sendOut) {
            EXPECT_TRUE(send->finished);
            EXPECT_EQ(actions->mailsSentOf(draft.id), 1);
            EXPECT_FALSE(localDraft(draft.id));
            continue;
        }
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        // The same id after reopening shows that the lapse neither dropped the draft nor started a
        // new one for this thread.
        ASSERT_EQ(model().composerDraft()->id, draft.id);
        draft = typeAndLand({QStringLiteral("typed"), QStringLiteral("later")});
        awaitTask(model().sendNow());
        EXPECT_EQ(model().statusMessage(), sentText);
        EXPECT_EQ(actions->mailsSentOf(draft.id), 1);
        // The mailed body is the text typed after the new sign-in. The save that answered during
        // the lapse did not roll it back.
        EXPECT_EQ(actions->sentMails().last()[QStringLiteral("plain_text_body")].toString(),
                  draft.plainTextBody);
    }
}

// A drafts read that starts before a save and answers after the save lands carries the backend's
// older text. That stale answer must not replace the newer text held locally or in the composer.
TEST_F(DraftHoldsTest, ARefreshReadBeforeASaveLandedAndAnsweredAfterItKeepsTheSavedText) {
    model().openReply();
    const Draft older = typeAndLand({QStringLiteral("Older")});
    // The drafts read begins, then the save goes out and lands after 200 ms; the read answers
    // after 500 ms with what the backend held when it began.
    harness.gateway->delayTable(drafts, [](const FakeHttpRequest &request) {
        // Writes land after 200 ms and reads after 500 ms. So the save of "and newer" lands about
        // 300 ms before the read answers with "Older".
        return request.method == "GET" ? 500ms : 200ms;
    });
    const qsizetype reads = draftWrites("GET");
    const auto refresh = startTask(model().refreshMailbox());
    // Typing starts only once the read is counted, which fixes the order: read begins, save
    // leaves, save lands, read answers.
    ASSERT_TRUE(waitUntil([&] { return draftWrites("GET") > reads; }));
    const Draft newer = type({QStringLiteral("and"), QStringLiteral("newer")});
    ASSERT_TRUE(waitUntil([&] { return refresh->finished; }));
    ASSERT_TRUE(waitUntil([&] { return settled(newer.id); }));
    ASSERT_TRUE(localDraft(newer.id));
    EXPECT_EQ(localDraft(newer.id)->plainTextBody, newer.plainTextBody);

    // Reopened, the reply shows the newer text, and the next key saves it whole.
    harness.gateway->delayTable(drafts, 0ms);
    model().handleEscape();
    model().setOpenThreadID(QStringLiteral("t1"));
    model().openReply();
    ASSERT_EQ(model().composerDraft()->plainTextBody, newer.plainTextBody);
    const Draft last = typeAndLand({QStringLiteral("!")});
    // The words are joined by single spaces, so "Older", then "and newer", then "!" gives "Older
    // and newer !". The reply keeps the id of the first draft.
    EXPECT_EQ(storedText(older.id), QStringLiteral("Older and newer !"));
    EXPECT_EQ(last.plainTextBody, QStringLiteral("Older and newer !"));
}

// A save that keeps failing until after a sign-out keeps its newer text. That text must win over
// the sign-in's slower read of the backend's older row.
TEST_F(DraftHoldsTest, ASaveThatFailsAfterASignOutShowsItsNewerTextAfterTheNextSignIn) {
    model().openReply();
    typeAndLand({QStringLiteral("Older")});
    // Each drafts request fails with a 503 only after 200 ms, so a save is still out for a while
    // before it fails.
    harness.gateway->failTable(
        drafts,
        gatewayError(503, QStringLiteral("XX000"), QStringLiteral("database asleep")).after(200ms));
    const Draft newer = type({QStringLiteral("newer")});
    ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") >= 2; }));
    model().signOut();
    // The line may be gone after the sign-out or still present. Either way the save must have
    // stopped before the failure is cleared.
    ASSERT_TRUE(waitUntil([&] {
        const DraftLine *line = model().draftLine(newer.id);
        return !line || !line->inFlight();
    }));
    harness.gateway->clearFailure(drafts);
    // The sign-in's read begins before the save lands and answers after it.
    harness.gateway->delayTable(drafts, [](const FakeHttpRequest &request) {
        // Reads take 400 ms and writes none, so the retried save lands before the sign-in's read
        // answers.
        return request.method == "GET" ? 400ms : 0ms;
    });
    signInAgain();
    ASSERT_TRUE(waitUntil([&] { return settled(newer.id) && !model().isLoadingMailbox(); }));
    EXPECT_EQ(storedText(newer.id), newer.plainTextBody);
    ASSERT_TRUE(localDraft(newer.id));
    EXPECT_EQ(localDraft(newer.id)->plainTextBody, newer.plainTextBody);
}

// A save still held by the gateway across a sign-out and sign-in must land before the next write
// of the same row, whether that write is newer text or a delete.
TEST_F(DraftHoldsTest, ASaveStillOutAtASignOutAndInLandsBeforeWhatFollowsIt) {
    const struct {
        const char *name;
        bool discard;
    } cases[] = {{"newer text typed", false}, {"the reply discarded", true}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        typeAndLand({QStringLiteral("Start")});
        // A later write of the row that arrives while this one is held would land first.
        harness.gateway->setLateWrites(drafts, 1500ms);
        const Draft held = type({QStringLiteral("held")});
        // The POST count is taken after the held save has been typed, so later counts are measured
        // from it.
        const qsizetype writes = draftWrites("POST");
        model().signOut();
        signInAgain();
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        ASSERT_EQ(model().composerDraft()->id, held.id);
        ASSERT_EQ(model().composerDraft()->plainTextBody, held.plainTextBody);
        std::optional<Draft> newer;
        if (row.discard)
            model().discardComposer();
        else
            newer = type({QStringLiteral("then"), QStringLiteral("newer")});
        // The held write is delayed 1500 ms, so the wait gets up to 10 s.
        ASSERT_TRUE(waitUntil([&] { return settled(held.id); }, 10s));
        harness.gateway->setLateWrites(drafts, std::nullopt);

        // Zero late writes means the model never sent a second write of the row while the first
        // was still held.
        EXPECT_EQ(harness.gateway->writesAppliedLate(), 0);
        EXPECT_GT(draftWrites("POST"), writes - 1);
        if (row.discard) {
            EXPECT_TRUE(storedDraft(held.id).isEmpty());
            // After the discard, a restart must not bring the draft back from the local file.
            restart();
            EXPECT_FALSE(localDraft(held.id));
        } else {
            EXPECT_EQ(storedText(held.id), newer->plainTextBody);
        }
    }
}

// The schedule was made, but its answer was lost. A discard must still call it off, exactly once.
TEST_F(DraftHoldsTest, ADiscardAfterASendLaterWhoseAnswerWasLostCallsTheScheduleOff) {
    actions->setScheduleFault(FakeControlPlane::ScheduleFault::loseConnectionAfterScheduling);
    model().openReply();
    const Draft draft = typeAndLand({QStringLiteral("Later")});
    awaitTask(model().scheduleDraft());
    ASSERT_TRUE(actions->scheduledDrafts().contains(draft.id));

    model().discardComposer();
    EXPECT_TRUE(waitUntil([&] { return settled(draft.id) && storedDraft(draft.id).isEmpty(); }));
    EXPECT_FALSE(actions->scheduledDrafts().contains(draft.id));
    EXPECT_EQ(actions->cancellations(), 1);
}

// When a send-later answer is lost, the backend's row decides the outcome. A schedule found in the
// row is shown as locked. Otherwise the reply is reported as not scheduled and the user may
// schedule again.
TEST_F(DraftHoldsTest, ASendLaterWhoseAnswerWasLostIsSettledByTheBackendsRowOfTheDraft) {
    using Fault = FakeControlPlane::ScheduleFault;
    const QString executeAt = QString::fromLatin1(FakeControlPlane::executeAt);
    const struct {
        const char *name;
        Fault fault;
        bool scheduled;
        // After "not scheduled" the user schedules again, and this time it is made.
        bool again;
    } cases[] = {
        {"the control plane scheduled it", Fault::loseConnectionAfterScheduling, true, false},
        {"the control plane did not", Fault::loseConnectionBeforeScheduling, false, false},
        {"it did not, then again it did", Fault::loseConnectionBeforeScheduling, false, true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // The cancellation count grows across cases, so each case compares against its own
        // starting value.
        const int cancellationsBefore = actions->cancellations();
        actions->setScheduleFault(row.fault);
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        const Draft draft = typeAndLand({QStringLiteral("Later")});
        // The check may end within one pass of the event loop: what it said is recorded.
        QStringList said;
        const QMetaObject::Connection watch =
            QObject::connect(&model(), &DesktopAppModel::statusMessageChanged,
                             [&] { said.append(model().statusMessage()); });
        const auto schedule = startTask(model().scheduleDraft());
        ASSERT_TRUE(waitUntil([&] { return schedule->finished; }));
        // said is local to this iteration. Disconnecting keeps the lambda from writing into it
        // after the loop body ends.
        QObject::disconnect(watch);
        EXPECT_TRUE(said.contains(
            QStringLiteral("The reply to ") + isolatedName(QStringLiteral("Subject of t1")) +
            QStringLiteral(" may have been scheduled. Kestrevale is checking whether it was.")))
            << said.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(model().composerDraft());

        if (row.scheduled) {
            EXPECT_EQ(model().composerDraft()->scheduledFor, executeAt);
            EXPECT_EQ(model().schedulePreview(), formatTimestamp(executeAt));
            EXPECT_EQ(model().statusMessage(),
                      QStringLiteral("Send later locked for ") + formatTimestamp(executeAt) + ".");
        } else {
            EXPECT_FALSE(model().composerDraft()->scheduledFor);
            const DraftLine *line = model().draftLine(draft.id);
            // Either the line has been let go, or it no longer treats the schedule as possibly
            // held.
            EXPECT_TRUE(!line || !line->scheduleMayBeHeld());
            EXPECT_EQ(model().statusMessage(), QStringLiteral("The reply was not scheduled."));
            EXPECT_TRUE(settled(draft.id));
        }
        if (row.again) {
            actions->setScheduleFault(Fault::none);
            awaitTask(model().scheduleDraft());
            EXPECT_EQ(model().composerDraft()->scheduledFor, executeAt);
        }

        model().discardComposer();
        EXPECT_TRUE(
            waitUntil([&] { return settled(draft.id) && storedDraft(draft.id).isEmpty(); }));
        EXPECT_FALSE(actions->scheduledDrafts().contains(draft.id));
        // Only a schedule that was made is called off.
        EXPECT_EQ(actions->cancellations() - cancellationsBefore,
                  row.scheduled || row.again ? 1 : 0);
    }
}

// failNext refuses only one request. A delete refused with a 403 is kept and sent again when the
// same user signs in next, and the second attempt is let through.
TEST_F(DraftHoldsTest, ARefusedDeleteIsTriedAgainAtTheSameUsersNextSignIn) {
    model().openReply();
    const Draft draft = typeAndLand({QStringLiteral("Unwanted")});
    harness.gateway->failNext(drafts,
                              gatewayError(403, QStringLiteral("42501"),
                                           QStringLiteral("permission denied for table drafts")));
    model().discardComposer();
    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage().startsWith(QStringLiteral("The draft could not be deleted"));
    })) << model().statusMessage().toStdString();
    lapseSignIn();
    signInAgain();
    EXPECT_TRUE(waitUntil([&] { return storedDraft(draft.id).isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return settled(draft.id); }));
}

TEST_F(DraftHoldsTest, AfterACrashTheLocalFileIsNeverOlderThanWhatTheBackendWasSent) {
    // The file is written before each save leaves, not only a while after a change.
    harness.destroyModel();
    // A one-hour file delay means only the writes the model makes at once reach the file before
    // the simulated kill.
    harness.durations.draftFileDelay = 1h;
    awaitTask(harness.makeModel().bootstrap());
    model().setSelectedThreadID(QStringLiteral("t1"));
    model().setOpenThreadID(QStringLiteral("t1"));
    // The file holds older text: kept at a sign-out during an outage.
    harness.gateway->failTable(
        drafts, gatewayError(503, QStringLiteral("XX000"), QStringLiteral("database asleep")));
    model().openReply();
    const Draft older = type({QStringLiteral("The"), QStringLiteral("first")});
    ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") >= 1; }));
    model().signOut();
    harness.gateway->clearFailure(drafts);
    signInAgain();
    ASSERT_TRUE(waitUntil([&] { return storedText(older.id) == older.plainTextBody; }));
    model().setOpenThreadID(QStringLiteral("t1"));
    model().openReply();
    ASSERT_EQ(model().composerDraft()->id, older.id);
    const Draft newer = typeAndLand({QStringLiteral("words"), QStringLiteral("and"),
                                     QStringLiteral("the"), QStringLiteral("last")});

    // Killed: nothing more reaches the disk.
    const QString path = localFile().path(userID());
    // The file is copied before the model is destroyed. The copy is put back afterwards, so
    // anything written during shutdown is dropped, as in a crash.
    QByteArray atKill;
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        atKill = file.readAll();
    harness.destroyModel();
    QFile::remove(path);
    if (!atKill.isEmpty()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(atKill);
    }
    awaitTask(harness.makeModel().bootstrap());
    ASSERT_TRUE(model().session());
    // The restarted model can settle the newer text only if the file already held it, because the
    // file is written before each save leaves.
    ASSERT_TRUE(waitUntil([&] { return settled(newer.id); }));
    EXPECT_EQ(storedText(newer.id), newer.plainTextBody);
    ASSERT_TRUE(localDraft(newer.id));
    EXPECT_EQ(localDraft(newer.id)->plainTextBody, newer.plainTextBody);
}

// Repeated presses while a lost send is being checked must not start another send. The check ends
// by reporting the mail as sent, and only one request reaches the send path.
TEST_F(DraftHoldsTest, APressMadeWhileALostSendIsCheckedNeverSendsASecondMail) {
    // The control plane sends, loses the connection and removes the sent draft's row only a
    // while later (within the send's own time-out).
    actions->setSendFault(FakeControlPlane::SendFault::loseConnectionAfterSending, 1);
    actions->setSentRowLinger(400ms);
    model().openReply();
    const Draft draft = typeAndLand({QStringLiteral("Once")});
    const auto first = startTask(model().sendNow());
    ASSERT_TRUE(waitUntil([&] { return actions->mailsSentOf(draft.id) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return model().statusMessage() == checkingSendText; }));
    // Ctrl+Return again at once, and a little later.
    awaitTask(model().sendNow());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("The first send is still being checked."));
    spinFor(150ms);
    // The third press comes 150 ms later, while the row, which lingers 400 ms, may still be there.
    const auto third = startTask(model().sendNow());

    ASSERT_TRUE(waitUntil([&] { return first->finished && third->finished; }));
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == sentText; }))
        << model().statusMessage().toStdString();
    EXPECT_EQ(actions->mailsSentOf(draft.id), 1);
    EXPECT_EQ(harness.controlPlane.requestsTo(FakeControlPlane::sendPath()).size(), 1);
}

TEST_F(DraftHoldsTest, ThroughAnOutageAfterALostSendTheStatusSaysTheReplyMayHaveGone) {
    // The send-time callback drops every connection to drafts and gmail_threads, so the check
    // cannot read anything until the failures are cleared.
    actions->setSendFault(FakeControlPlane::SendFault::loseConnectionAfterSending, 1);
    // The backend goes as the mail goes out.
    actions->setAfterSend([this] {
        harness.gateway->failTable(drafts, FakeHttpReply::dropConnection());
        harness.gateway->failTable(QStringLiteral("gmail_threads"),
                                   FakeHttpReply::dropConnection());
    });
    model().openReply();
    const Draft draft = typeAndLand({QStringLiteral("Gone?")});
    const auto send = startTask(model().sendNow());
    ASSERT_TRUE(waitUntil([&] { return actions->mailsSentOf(draft.id) == 1; }));
    // The callback is cleared once the mail is counted, so nothing sets the table failures again
    // after they are cleared below.
    actions->setAfterSend({});

    // Past the send's own time-out, reads and refreshes fail: it is still being checked.
    spinFor(900ms);
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(model().statusMessage(), checkingSendText);
    awaitTask(model().sendNow());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("The first send is still being checked."));
    EXPECT_FALSE(send->finished);
    ASSERT_TRUE(model().composerDraft());

    // Once reads work again, the check finds the outcome, reports the mail as sent and closes the
    // composer.
    harness.gateway->clearFailure(drafts);
    harness.gateway->clearFailure(QStringLiteral("gmail_threads"));
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == sentText; }))
        << model().statusMessage().toStdString();
    EXPECT_TRUE(waitUntil([&] { return send->finished; }));
    EXPECT_EQ(actions->mailsSentOf(draft.id), 1);
    EXPECT_FALSE(model().composerDraft());
}

} // namespace desktop_app_model_draft_holds_test
} // namespace kestrevale::testing
