// Each draft's backend work as one ordered, durable line: a discard's delete and cancellation
// are tried until they land, across a restart; a send is never sent twice, whatever its
// connection does and whatever is typed after it; what a quit, a sign-out or a hung save
// interrupts is on this computer; an outage's back-off counts tries, not keys; a refusal is not
// an outage, and a press behind one asks again and always ends; an unreadable local file is
// kept, never written over.

#include "app_model/DraftLineFixture.h"

#include "app_model/UnsavedDraftFile.h"
#include "support/BackendRowFixtures.h"
#include "support/FakeControlPlane.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>

#include <algorithm>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_draft_line_test {

const QString sent = QStringLiteral("Draft sent through the control plane.");
const QString notSent = QStringLiteral("The reply was not sent.");
const QString connectionLost = QStringLiteral("The network connection was lost.");
const QString checkingSend = QStringLiteral("The reply to ") +
                             isolatedName(QStringLiteral("Subject of t1")) +
                             QStringLiteral(" may have gone out. Kestrevale is checking whether "
                                            "it was sent.");

class DraftLineTest : public DraftLineFixture {};

TEST_F(DraftLineTest, ADiscardedScheduledReplyIsCalledOffAndDeletedThroughFailures) {
    const struct {
        const char *name;
        // The delete fails once and is tried again, or fails until the program restarts.
        bool restartDuringOutage;
    } cases[] = {{"the delete fails once", false}, {"the backend is down until a restart", true}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        const Draft draft =
            type({QStringLiteral("Send"), QStringLiteral("this"), QStringLiteral("tomorrow")});
        awaitTask(model().scheduleDraft());
        ASSERT_TRUE(actions->scheduledDrafts().contains(draft.id));
        ASSERT_TRUE(waitUntil([&] {
            return storedDraft(draft.id).value(QStringLiteral("scheduled_for")).isString();
        }));
        const qsizetype deletesBefore = draftWrites("DELETE");
        const FakeHttpReply unavailable =
            gatewayError(503, QStringLiteral("XX000"), QStringLiteral("database asleep"));
        if (row.restartDuringOutage)
            harness.gateway->failTable(QStringLiteral("drafts"), unavailable);
        else
            harness.gateway->failNext(QStringLiteral("drafts"), unavailable);

        model().discardComposer();
        ASSERT_TRUE(waitUntil([&] { return draftWrites("DELETE") >= deletesBefore + 1; }));
        if (row.restartDuringOutage) {
            restart();
            harness.gateway->clearFailure(QStringLiteral("drafts"));
            EXPECT_FALSE(localDraft(draft.id));
            awaitTask(model().refreshMailbox());
        }

        EXPECT_TRUE(waitUntil([&] { return storedDraft(draft.id).isEmpty(); }));
        EXPECT_FALSE(actions->scheduledDrafts().contains(draft.id));
        EXPECT_FALSE(localDraft(draft.id));
        restart();
        EXPECT_FALSE(localDraft(draft.id));
        EXPECT_TRUE(actions->sentMails().isEmpty());
    }
}

TEST_F(DraftLineTest, WordsTypedAfterSendAndAQuitBeforeItsAnswerDoNotMakeTheSentReplyADraft) {
    actions->setSendFault(FakeControlPlane::SendFault::hangAfterSending);
    model().openReply();
    const Draft draft = type({QStringLiteral("Sent"), QStringLiteral("text")});
    const auto send = startTask(model().sendNow());
    ASSERT_TRUE(waitUntil([&] { return actions->sentMails().size() == 1; }));
    type({QStringLiteral("and"), QStringLiteral("a"), QStringLiteral("late"),
          QStringLiteral("thought")});

    restart();
    // The backend holds no draft any more: the send went, and the draft is finished.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(localFile().path(userID())); }));
    awaitTask(model().refreshMailbox());
    EXPECT_TRUE(storedDraft(draft.id).isEmpty());
    EXPECT_FALSE(localDraft(draft.id));
    EXPECT_EQ(actions->mailsSentOf(draft.id), 1);
    model().setOpenThreadID(QStringLiteral("t1"));
    model().openReply();
    ASSERT_TRUE(model().composerDraft());
    EXPECT_NE(model().composerDraft()->id, draft.id);
}

TEST_F(DraftLineTest, TextWhoseSaveIsOutAtSignOutIsKeptAndSavedAtTheNextSignIn) {
    harness.gateway->failTable(
        QStringLiteral("drafts"),
        gatewayError(503, QStringLiteral("XX000"), QStringLiteral("database asleep")).after(300ms));
    model().openReply();
    const Draft draft =
        type({QStringLiteral("Before"), QStringLiteral("signing"), QStringLiteral("out")});
    ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") >= 1; }));

    model().signOut();
    EXPECT_EQ(keptText(draft.id), draft.plainTextBody);

    harness.gateway->clearFailure(QStringLiteral("drafts"));
    model().signIn();
    ASSERT_TRUE(waitUntil([&] { return model().session() && !model().isSigningIn(); }));
    EXPECT_TRUE(waitUntil([&] { return storedText(draft.id) == draft.plainTextBody; }))
        << storedText(draft.id).toStdString();
}

TEST_F(DraftLineTest, ASendWhoseConnectionIsLostIsSettledByTheBackendBeforeASecondPress) {
    const struct {
        const char *name;
        // Whether the control plane sent the mail before the connection went.
        bool mailWentOut;
    } cases[] = {{"sent, then the connection closed", true},
                 {"the connection closed before sending", false}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        if (row.mailWentOut)
            actions->setSendFault(FakeControlPlane::SendFault::loseConnectionAfterSending, 1);
        else
            harness.controlPlane.failNext("POST", FakeControlPlane::sendPath(),
                                          FakeHttpReply::dropConnection());
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        const Draft draft = type({QStringLiteral("Only"), QStringLiteral("once")});
        const qsizetype requestsBefore =
            harness.controlPlane.requestsTo(FakeControlPlane::sendPath()).size();

        const auto first = startTask(model().sendNow());
        // The settling read may already have answered.
        ASSERT_TRUE(waitUntil([&] {
            return model().statusMessage() == checkingSend || model().statusMessage() == sent;
        })) << model().statusMessage().toStdString();
        // Ctrl+Return again, on the composer still open: it waits for the verdict.
        const auto second = startTask(model().sendNow());
        ASSERT_TRUE(waitUntil([&] { return first->finished && second->finished; }));
        ASSERT_TRUE(waitUntil([&] {
            return model().statusMessage() == (row.mailWentOut ? sent : notSent);
        })) << model().statusMessage().toStdString();
        EXPECT_EQ(harness.controlPlane.requestsTo(FakeControlPlane::sendPath()).size() -
                      requestsBefore,
                  1);
        if (!row.mailWentOut)
            awaitTask(model().sendNow());

        EXPECT_EQ(model().statusMessage(), sent);
        EXPECT_EQ(actions->mailsSentOf(draft.id), 1);
        EXPECT_FALSE(model().composerDraft());
        EXPECT_FALSE(localDraft(draft.id));
    }
}

TEST_F(DraftLineTest, TextWhoseSavesAreNeverAnsweredIsOnThisComputerWithinASecond) {
    harness.gateway->failTable(QStringLiteral("drafts"), FakeHttpReply::never());
    model().openReply();
    const Draft draft =
        type({QStringLiteral("eleven"), QStringLiteral("words"), QStringLiteral("typed"),
              QStringLiteral("into"), QStringLiteral("a"), QStringLiteral("reply"),
              QStringLiteral("the"), QStringLiteral("backend"), QStringLiteral("never"),
              QStringLiteral("answers"), QStringLiteral("for")});
    EXPECT_TRUE(waitUntil([&] { return keptText(draft.id) == draft.plainTextBody; }, 5s));
}

TEST_F(DraftLineTest, QuickEditsWhileTheFirstSaveIsSlowLeaveTheNewestTextInTwoWrites) {
    // Sent side by side, the slow first save would land last and leave the oldest text.
    harness.gateway->delayTable(QStringLiteral("drafts"),
                                [first = true](const FakeHttpRequest &) mutable {
                                    return std::exchange(first, false) ? 150ms : 0ms;
                                });
    model().openReply();
    Draft draft = *model().composerDraft();
    for (int version = 1; version <= 10; ++version) {
        draft.plainTextBody = QStringLiteral("version %1").arg(version);
        draft.htmlBody = QStringLiteral("<p>") + draft.plainTextBody + QStringLiteral("</p>");
        model().editComposerDraft(draft);
    }

    ASSERT_TRUE(waitUntil([&] { return !model().draftLine(draft.id); }))
        << "the line never emptied";
    EXPECT_EQ(storedText(draft.id), QStringLiteral("version 10"));
    // One out, the waiting ones collapsed into the newest.
    EXPECT_EQ(draftWrites("POST"), 2);
}

TEST_F(DraftLineTest, ADraftWhoseSaveHangsHoldsUpNoOtherDraft) {
    // The first save is held until its connection is cut; sent again, it is answered at once.
    harness.gateway->delayTable(QStringLiteral("drafts"),
                                [first = true](const FakeHttpRequest &) mutable {
                                    return std::exchange(first, false) ? 30s : 0ms;
                                });
    model().openReply();
    const Draft reply = type({QStringLiteral("Stuck")});
    ASSERT_TRUE(harness.gateway->server().waitForRequests(1));
    model().handleEscape();
    model().newMessage();
    const Draft fresh = type({QStringLiteral("Free")});

    ASSERT_TRUE(waitUntil([&] { return storedText(fresh.id) == QStringLiteral("Free"); }));
    ASSERT_TRUE(model().draftLine(reply.id));
    EXPECT_TRUE(model().draftLine(reply.id)->inFlight());
    harness.gateway->server().closeAllConnections();
    EXPECT_TRUE(waitUntil([&] { return storedText(reply.id) == QStringLiteral("Stuck"); }));
}

class OutageBackOffTest : public DraftLineTest {
protected:
    // Longer than any wait of a test: only the backend's return sends the save.
    OutageBackOffTest() {
        harness.durations.draftRetryFirst = 25s;
        harness.durations.draftRetryLongest = 60s;
    }
};

TEST_F(OutageBackOffTest, KeysDuringAnOutageWaitForItsEndAndTheDraftGoesOutWhenTheBackendAnswers) {
    harness.gateway->failTable(QStringLiteral("drafts"),
                               gatewayError(503, QStringLiteral("XX000"), "database asleep"));
    model().openReply();
    type({QStringLiteral("Landing")});
    ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") == 1; }));
    // Let the failure come back before the next keys.
    const QString id = model().composerDraft()->id;
    ASSERT_TRUE(waitUntil([&] {
        const DraftLine *line = model().draftLine(id);
        return line && line->waitingToRetry();
    }));
    const Draft draft = type({QStringLiteral("at"), QStringLiteral("nine,"), QStringLiteral("gate"),
                              QStringLiteral("B12")});

    // The outage ends; the next answer of the backend sends the waiting text at once.
    harness.gateway->clearFailure(QStringLiteral("drafts"));
    awaitTask(model().refreshMailbox());
    EXPECT_TRUE(waitUntil([&] { return storedText(draft.id) == draft.plainTextBody; }))
        << storedText(draft.id).toStdString();
    EXPECT_EQ(draftWrites("POST"), 2);
}

TEST_F(DraftLineTest, ASaveTheBackendRefusesIsNotRetriedButKeptUntilTheNextEdit) {
    harness.gateway->failTable(
        QStringLiteral("drafts"),
        gatewayError(403, QStringLiteral("42501"), QStringLiteral("the account is not linked")));
    model().openReply();
    const Draft draft = type({QStringLiteral("Refused")});
    EXPECT_TRUE(waitUntil([&] {
        return model().statusMessage().contains(QStringLiteral("the account is not linked"));
    })) << model().statusMessage().toStdString();
    // Kept for the next try, which no timer makes.
    EXPECT_TRUE(waitUntil([&] { return keptText(draft.id) == draft.plainTextBody; }));
    EXPECT_EQ(draftWrites("POST"), 1);

    harness.gateway->clearFailure(QStringLiteral("drafts"));
    const Draft edited = type({QStringLiteral("again")});
    EXPECT_TRUE(waitUntil([&] { return storedText(draft.id) == edited.plainTextBody; }));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(localFile().path(userID())); }));
}

// A Send or a Send later pressed behind a save the backend refused asks for that save again
// first. Refused again, the press ends at once, nothing goes, the status line says why and the
// composer is the user's again; saved this time, the draft goes as it stood at the press, and a
// schedule's time is then saved with it, once, behind the schedule.
struct RefusedSaveRow {
    const char *name;
    bool schedule;
    bool savedOnRetry;
};

void PrintTo(const RefusedSaveRow &row, std::ostream *out) {
    *out << row.name;
}

class RefusedSaveTest : public DraftLineFixture,
                        public ::testing::WithParamInterface<RefusedSaveRow> {
protected:
    std::shared_ptr<TaskOutcome<void>> press() {
        return startTask(GetParam().schedule ? model().scheduleDraft() : model().sendNow());
    }

    // The drafts' writes in the order they came, each the row it carried.
    QList<QJsonObject> savedRows() const {
        QList<QJsonObject> rows;
        for (const FakeHttpRequest &request :
             harness.gateway->requestsTo(QStringLiteral("drafts"))) {
            if (request.method != "POST")
                continue;
            const QJsonValue body = request.jsonBody();
            rows.append(body.isArray() ? body.toArray().first().toObject() : body.toObject());
        }
        return rows;
    }
    // The writes of the text alone, before any schedule's time was known.
    qsizetype textSaves() const {
        const QList<QJsonObject> rows = savedRows();
        return std::count_if(rows.cbegin(), rows.cend(), [](const QJsonObject &row) {
            return !row.contains(QStringLiteral("scheduled_for"));
        });
    }
};

TEST_P(RefusedSaveTest, APressBehindARefusedSaveAsksForItAgainAndConcludes) {
    const RefusedSaveRow &row = GetParam();
    const QString drafts = QStringLiteral("drafts");
    const QString reason = QStringLiteral("the account is not linked");
    harness.gateway->failTable(drafts, gatewayError(403, QStringLiteral("42501"), reason));
    model().openReply();
    const Draft pressed =
        type({QStringLiteral("Refused"), QStringLiteral("at"), QStringLiteral("first")});
    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage().startsWith(QStringLiteral("The draft could not be saved: "));
    })) << model().statusMessage().toStdString();
    ASSERT_EQ(draftWrites("POST"), 1);
    if (row.savedOnRetry)
        harness.gateway->clearFailure(drafts);

    const auto first = press();
    // Sending from the press on, while the save goes again.
    EXPECT_EQ(model().composerSending(), !row.schedule);
    ASSERT_TRUE(waitUntil([&] { return first->finished; }));
    // The refused save and the one try the press asked for.
    EXPECT_EQ(textSaves(), 2);
    EXPECT_FALSE(model().composerSending());
    EXPECT_FALSE(model().isSending(pressed.id));
    if (row.savedOnRetry) {
        if (row.schedule) {
            EXPECT_TRUE(actions->scheduledDrafts().contains(pressed.id));
            EXPECT_TRUE(model().statusMessage().startsWith(QStringLiteral("Send later locked")))
                << model().statusMessage().toStdString();
            // The time the control plane locked is the draft's now, and saved with its text as
            // pressed; nothing more goes.
            ASSERT_TRUE(waitUntil([&] { return settled(pressed.id); }));
            const QList<QJsonObject> rows = savedRows();
            ASSERT_EQ(rows.size(), 3);
            EXPECT_EQ(textSaves(), 2);
            EXPECT_EQ(rows.last().value(QStringLiteral("scheduled_for")).toString(),
                      QString::fromLatin1(FakeControlPlane::executeAt));
            EXPECT_EQ(rows.last().value(QStringLiteral("plain_text_body")).toString(),
                      pressed.plainTextBody);
            EXPECT_EQ(storedText(pressed.id), pressed.plainTextBody);
            return;
        }
        ASSERT_EQ(actions->sentMails().size(), 1);
        EXPECT_EQ(actions->sentMails().first()[QStringLiteral("plain_text_body")].toString(),
                  pressed.plainTextBody);
        EXPECT_FALSE(model().composerDraft());
        EXPECT_EQ(model().statusMessage(), sentText);
        return;
    }

    const QString notGone =
        QStringLiteral("The draft could not be saved, so it was not ") +
        (row.schedule ? QStringLiteral("scheduled: ") : QStringLiteral("sent: "));
    const auto concludedUnsent = [&] {
        EXPECT_TRUE(model().statusMessage().startsWith(notGone))
            << model().statusMessage().toStdString();
        EXPECT_TRUE(model().statusMessage().contains(reason));
        EXPECT_TRUE(actions->sentMails().isEmpty());
        EXPECT_TRUE(actions->scheduledDrafts().isEmpty());
        EXPECT_EQ(model().composerDraft(), pressed);
        EXPECT_FALSE(model().composerSending());
    };
    concludedUnsent();
    // Nothing of it is lost meanwhile.
    EXPECT_TRUE(waitUntil([&] { return keptText(pressed.id) == pressed.plainTextBody; }));

    // Pressed again: the save is asked for again, and the press concludes the same way.
    const auto second = press();
    ASSERT_TRUE(waitUntil([&] { return second->finished; }));
    EXPECT_EQ(draftWrites("POST"), 3);
    concludedUnsent();

    // Put away and opened again, the draft is not locked: the next key is saved.
    model().handleEscape();
    ASSERT_FALSE(model().composerDraft());
    model().openReply();
    ASSERT_EQ(model().composerDraft(), pressed);
    EXPECT_FALSE(model().composerSending());
    harness.gateway->clearFailure(drafts);
    const Draft edited = type({QStringLiteral("again")});
    EXPECT_EQ(model().composerDraft(), edited);
    EXPECT_TRUE(waitUntil([&] { return storedText(pressed.id) == edited.plainTextBody; }));
}

INSTANTIATE_TEST_SUITE_P(SendOrSchedule, RefusedSaveTest,
                         ::testing::Values(RefusedSaveRow{"SendRefusedAgain", false, false},
                                           RefusedSaveRow{"SendSavedOnRetry", false, true},
                                           RefusedSaveRow{"ScheduleRefusedAgain", true, false},
                                           RefusedSaveRow{"ScheduleSavedOnRetry", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The application quits with a save or a send on its way, in its own order: the model, then the
// clients it used, then their network managers. Every task of the requests ends as what it waited
// on goes, whoever waited on the press is let go, nothing of the requests goes out afterwards, and
// the draft is on this computer.
class QuitTest : public DraftLineFixture {
protected:
    QuitTest() { makeControlPlaneClient(); }

    // The control plane's client over the application's own network manager for it.
    void makeControlPlaneClient() {
        harness.controlPlaneClient = std::make_unique<ControlPlaneClient>(
            harness.environment, *controlPlaneNetwork, scaledDeadline(700ms));
    }

    void quit() {
        harness.destroyModel();
        harness.controlPlaneClient.reset();
        harness.supabase.reset();
        controlPlaneNetwork.reset();
    }

    // The application's own network manager for the control plane.
    std::unique_ptr<QNetworkAccessManager> controlPlaneNetwork =
        std::make_unique<QNetworkAccessManager>();
};

TEST_F(QuitTest, WithASaveOrASendOnItsWayEveryTaskEndsAndNothingGoesOutAfterwards) {
    const struct {
        const char *name;
        bool send;
    } cases[] = {{"a save on its way", false}, {"a send on its way", true}};
    const QString drafts = QStringLiteral("drafts");
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        if (!harness.model) {
            controlPlaneNetwork = std::make_unique<QNetworkAccessManager>();
            harness.makeSupabaseClient(*gatewayTimeout);
            makeControlPlaneClient();
            awaitTask(harness.makeModel().bootstrap());
            ASSERT_TRUE(model().session());
            model().setOpenThreadID(QStringLiteral("t1"));
        }
        model().openReply();
        const Draft draft = type({QStringLiteral("Quitting"), QStringLiteral("now")});
        std::shared_ptr<TaskOutcome<void>> press;
        if (row.send) {
            ASSERT_TRUE(waitUntil([&] { return settled(draft.id); }));
            actions->setSendFault(FakeControlPlane::SendFault::hangAfterSending);
            press = startTask(model().sendNow());
            ASSERT_TRUE(waitUntil([&] { return actions->mailsSentOf(draft.id) == 1; }));
        } else {
            harness.gateway->failTable(drafts, FakeHttpReply::never());
            ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") >= 1; }));
        }
        const qsizetype writes = draftWrites("POST");
        const qsizetype sends = harness.controlPlane.requestsTo(sendPath()).size();

        quit();
        if (press) {
            EXPECT_TRUE(waitUntil([&] { return press->finished; }));
        }
        spinFor(scaledDeadline(300ms));
        EXPECT_EQ(draftWrites("POST"), writes);
        EXPECT_EQ(harness.controlPlane.requestsTo(sendPath()).size(), sends);
        EXPECT_EQ(keptText(draft.id), draft.plainTextBody);

        harness.gateway->clearFailure(drafts);
        actions->setSendFault(FakeControlPlane::SendFault::none);
        harness.gateway->server().closeAllConnections();
        harness.controlPlane.closeAllConnections();
    }
}

TEST_F(DraftLineTest, AnUnreadableLocalFileIsKeptAsideAndNeverWrittenOver) {
    const QString path = localFile().path(userID());
    const QByteArray unreadable = "{\"userId\": \"" + userID().toUtf8() + "\", \"drafts\": [{\"id";
    harness.destroyModel();
    {
        QFile file(path);
        ASSERT_TRUE(QDir().mkpath(harness.dataDirectory()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(unreadable);
    }
    awaitTask(harness.makeModel().bootstrap());
    ASSERT_TRUE(model().session());
    const QStringList aside =
        QDir(harness.dataDirectory())
            .entryList({QStringLiteral("unsaved-drafts-*unreadable*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
    const QString asidePath = QDir(harness.dataDirectory()).filePath(aside.first());
    // Named by its file: the whole path would push the rest past the window's edge.
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage().contains(aside.first()); }))
        << model().statusMessage().toStdString();
    EXPECT_FALSE(model().statusMessage().contains(harness.dataDirectory()));

    // An outage makes the app keep a new draft in the file: the old bytes stay where they were.
    harness.gateway->failTable(QStringLiteral("drafts"), FakeHttpReply::dropConnection());
    model().openReply();
    const Draft draft = type({QStringLiteral("Offline")});
    ASSERT_TRUE(waitUntil([&] { return keptText(draft.id) == draft.plainTextBody; }));
    QFile kept(asidePath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), unreadable);
}

} // namespace desktop_app_model_draft_line_test
} // namespace kestrevale::testing
