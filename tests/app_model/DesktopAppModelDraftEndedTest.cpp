// What ended stays ended, and what waits says why: a sent reply whose row the control plane
// removes only a while later stays sent through a restart and another user's sign-in; a save
// that answered while another user was signed in holds nothing back; after a restart only a
// request that may still land holds a draft back, and the status line says so; a lost send is
// settled only by a read that decodes; ended lines are let go.

#include "app_model/DraftLineFixture.h"

#include <QElapsedTimer>
#include <QFile>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_draft_ended_test {

const QString drafts = QStringLiteral("drafts");
const QString savedOnServer = QStringLiteral("The draft is saved on the server.");

class DraftEndedTest : public DraftLineFixture {
protected:
    Draft typeAndLand(const QStringList &words) {
        const Draft draft = type(words);
        EXPECT_TRUE(waitUntil([&] {
            return storedText(draft.id) == draft.plainTextBody && settled(draft.id);
        })) << storedText(draft.id).toStdString();
        return draft;
    }

    // Someone else signs in through the browser.
    void otherUserSignsIn() {
        harness.auth.setUser(FakeAuthServer::otherUser());
        signInAgain();
        ASSERT_EQ(model().session()->user.email, QStringLiteral("grace@example.com"));
    }

    // The fixture's own user signs in again, after whoever is signed in signs out.
    void firstUserSignsInAgain() {
        if (model().session())
            model().signOut();
        harness.auth.setUser({});
        signInAgain();
        ASSERT_EQ(model().session()->user.id, userID());
    }

    // The control plane removes a sent draft's row now (as it does a while after it answers).
    void removeRow(const QString &id) {
        QList<QJsonObject> rows = harness.gateway->rows(drafts);
        rows.removeIf([&](const QJsonObject &row) { return row[QStringLiteral("id")] == id; });
        harness.gateway->setRows(drafts, rows);
    }

    qsizetype draftReads() const { return draftWrites("GET"); }

    static QString heldText() {
        return QStringLiteral("The reply to ") + isolatedName(QStringLiteral("Subject of t1")) +
               QStringLiteral(" is kept on this computer. It goes to the server once a request "
                              "sent before Kestrevale restarted has timed out.");
    }
};

// A gateway that gives up on a silent request only after a long while: whatever waits for a
// request's time-out shows by not arriving.
class LongGatewayTimeOutTest : public DraftEndedTest {
protected:
    LongGatewayTimeOutTest() { gatewayTimeout = 10min; }
};

TEST_F(DraftEndedTest, ASentReplyStaysSentThroughARestartOrAnotherUsersSignInWhileItsRowLingers) {
    const struct {
        const char *name;
        std::function<void()> meanwhile;
    } cases[] = {{"the app restarts", [this] { restart(); }},
                 {"another user signs in and out, then the first again",
                  [this] {
                      model().signOut();
                      otherUserSignsIn();
                      firstUserSignsInAgain();
                  }},
                 {"the app is killed and started", [this] {
                      kill();
                      awaitTask(harness.makeModel().bootstrap());
                  }}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // The row stays until the test removes it, as the control plane does a while after it
        // answers.
        actions->setSentRowLinger(1h);
        openReplyOnT1();
        const Draft sent = typeAndLand({QStringLiteral("Once")});
        awaitTask(model().sendNow());
        ASSERT_EQ(model().statusMessage(), sentText);
        ASSERT_FALSE(localDraft(sent.id));

        row.meanwhile();
        ASSERT_TRUE(model().session());
        ASSERT_FALSE(storedDraft(sent.id).isEmpty());
        awaitTask(model().refreshMailbox());
        EXPECT_FALSE(localDraft(sent.id));

        // The conversation gets a new reply: its Send mails that one, never the first again.
        actions->setSentRowLinger(0ms);
        openReplyOnT1();
        EXPECT_NE(model().composerDraft()->id, sent.id);
        const Draft next = typeAndLand({QStringLiteral("Twice?")});
        awaitTask(model().sendNow());
        EXPECT_EQ(actions->mailsSentOf(sent.id), 1);
        EXPECT_EQ(actions->mailsSentOf(next.id), next.id == sent.id ? 2 : 1);

        // Once the row has gone, a read lets go of the record, and nothing brings the draft
        // back: no read, no start, no save.
        removeRow(sent.id);
        awaitTask(model().refreshMailbox());
        restart();
        EXPECT_FALSE(localDraft(sent.id));
        EXPECT_TRUE(storedDraft(sent.id).isEmpty());
        EXPECT_FALSE(fileBytes().contains(sent.id.toUtf8()));
    }
}

TEST_F(LongGatewayTimeOutTest, ASaveThatAnsweredWhileAnotherUserWasSignedInHoldsNothingBack) {
    const struct {
        const char *name;
        bool signOut;
    } cases[] = {{"the first user signed out", true}, {"the first user's sign-in lapsed", false}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        openReplyOnT1();
        typeAndLand({QStringLiteral("Start")});
        const std::shared_ptr<FakeHttpGate> gate = harness.gateway->holdWrites(drafts, "POST");
        const qsizetype writes = draftWrites("POST");
        const Draft held = type({QStringLiteral("held")});
        ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") > writes; }));
        if (row.signOut)
            model().signOut();
        else
            lapseSignIn();
        otherUserSignsIn();
        // The save answers while the other user is signed in.
        gate->open();
        ASSERT_TRUE(waitUntil([&] { return storedText(held.id) == held.plainTextBody; }));
        firstUserSignsInAgain();

        openReplyOnT1();
        ASSERT_EQ(model().composerDraft()->id, held.id);
        ASSERT_EQ(model().composerDraft()->plainTextBody, held.plainTextBody);
        const Draft newer = type({QStringLiteral("then"), QStringLiteral("more")});
        EXPECT_TRUE(waitUntil([&] {
            return storedText(held.id) == newer.plainTextBody && settled(held.id);
        })) << storedText(held.id).toStdString();
        model().handleEscape();
    }
}

TEST_F(LongGatewayTimeOutTest, AfterAQuitWithASaveOutASaveOfTheSameTextGoesAtOnce) {
    openReplyOnT1();
    const std::shared_ptr<FakeHttpGate> gate = harness.gateway->holdWrites(drafts, "POST");
    const qsizetype writes = draftWrites("POST");
    const Draft draft = type({QStringLiteral("Kept")});
    ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") > writes; }));
    harness.destroyModel();
    // The request lands after the program has gone.
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return storedText(draft.id) == draft.plainTextBody; }));

    QStringList said;
    DesktopAppModel &restarted = harness.makeModel();
    QObject::connect(&restarted, &DesktopAppModel::statusMessageChanged,
                     [&] { said.append(restarted.statusMessage()); });
    awaitTask(restarted.bootstrap());
    // Landing again after a save of the same text, the old request changes nothing.
    EXPECT_TRUE(waitUntil([&] { return settled(draft.id); }, 10s));
    spinFor(20ms);
    EXPECT_FALSE(said.contains(heldText())) << said.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(localDraft(draft.id));
    EXPECT_EQ(localDraft(draft.id)->plainTextBody, draft.plainTextBody);
}

TEST_F(DraftEndedTest, AfterAQuitWithASaveOutNewerTextWaitsForItsTimeOutAndTheStatusSaysSo) {
    openReplyOnT1();
    const std::shared_ptr<FakeHttpGate> gate = harness.gateway->holdWrites(drafts, "POST");
    const qsizetype writes = draftWrites("POST");
    type({QStringLiteral("Older")});
    ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") > writes; }));
    const Draft newer = type({QStringLiteral("and"), QStringLiteral("newer")});
    harness.destroyModel();

    awaitTask(harness.makeModel().bootstrap());
    ASSERT_TRUE(model().session());
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == heldText(); }))
        << model().statusMessage().toStdString();
    ASSERT_TRUE(localDraft(newer.id));
    EXPECT_EQ(localDraft(newer.id)->plainTextBody, newer.plainTextBody);
    // The old request lands late: the newer text still ends on the backend, and the status line
    // says so.
    gate->open();
    EXPECT_TRUE(waitUntil([&] { return storedText(newer.id) == newer.plainTextBody; }));
    EXPECT_TRUE(waitUntil([&] { return settled(newer.id); }));
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == savedOnServer; }))
        << model().statusMessage().toStdString();
}

TEST_F(DraftEndedTest, AFailingSaveOnceTheSignInLapsedSaysTheDraftWaitsForTheNextSignIn) {
    openReplyOnT1();
    typeAndLand({QStringLiteral("Start")});
    harness.gateway->failTable(
        drafts, gatewayError(503, QStringLiteral("XX000"), QStringLiteral("database asleep"))
                    .after(scaledDeadline(400ms)));
    const qsizetype writes = draftWrites("POST");
    const Draft newer = type({QStringLiteral("offline")});
    // The third try is out when the sign-in lapses; it fails once nobody is signed in.
    ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") >= writes + 3; }));
    lapseSignIn();
    EXPECT_TRUE(waitUntil([&] {
        return model().statusMessage() ==
               QStringLiteral("The draft is not saved yet. It is kept on this computer and goes "
                              "to the server at the next sign-in.");
    })) << model().statusMessage().toStdString();

    harness.gateway->clearFailure(drafts);
    signInAgain();
    EXPECT_TRUE(waitUntil([&] { return storedText(newer.id) == newer.plainTextBody; }));
}

TEST_F(DraftEndedTest, ASendSettledBeforeTheProgramIsKilledIsNotCheckedAgainAfterIt) {
    // Only the writes made at once reach the file before the kill.
    harness.destroyModel();
    harness.durations.draftFileDelay = 1h;
    awaitTask(harness.makeModel().bootstrap());
    actions->setSendFault(FakeControlPlane::SendFault::loseConnectionBeforeSending, 1);
    openReplyOnT1();
    const Draft draft = typeAndLand({QStringLiteral("Maybe")});
    QStringList said;
    QObject::connect(&model(), &DesktopAppModel::statusMessageChanged,
                     [&] { said.append(model().statusMessage()); });
    awaitTask(model().sendNow());
    ASSERT_EQ(model().statusMessage(), notSentText);
    // The check named the reply it was about.
    EXPECT_TRUE(said.contains(checkingSendText)) << said.join(QLatin1Char('|')).toStdString();

    kill();
    said.clear();
    DesktopAppModel &restarted = harness.makeModel();
    QObject::connect(&restarted, &DesktopAppModel::statusMessageChanged,
                     [&] { said.append(restarted.statusMessage()); });
    awaitTask(restarted.bootstrap());
    spinFor(50ms);
    EXPECT_TRUE(std::none_of(said.cbegin(), said.cend(), [](const QString &text) {
        return text.contains("may have gone out");
    })) << said.join(QLatin1Char('|')).toStdString();
    const DraftLine *line = model().draftLine(draft.id);
    EXPECT_TRUE(!line || !line->settling());
    openReplyOnT1();
    ASSERT_EQ(model().composerDraft()->id, draft.id);
    awaitTask(model().sendNow());
    EXPECT_EQ(model().statusMessage(), sentText);
    EXPECT_EQ(actions->mailsSentOf(draft.id), 1);
}

TEST_F(DraftEndedTest, ALostSendOrScheduleIsSettledOnlyByAReadThatDecodesAsTheDrafts) {
    using Fault = FakeControlPlane::ScheduleFault;
    const QString executeAt = QString::fromLatin1(FakeControlPlane::executeAt);
    const struct {
        const char *name;
        bool send;
        const char *answer;
    } cases[] = {
        {"a send that did not go, read as an object", true, R"({"id":"d"})"},
        {"a send that did not go, read as null", true, "null"},
        {"a send that did not go, read as a list of numbers", true, "[42]"},
        {"a send that did not go, read as a row without an id", true,
         R"([{"scheduled_for":null}])"},
        {"a schedule that was made, read as an object", false, R"({"id":"d"})"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        if (row.send)
            actions->setSendFault(FakeControlPlane::SendFault::loseConnectionBeforeSending, 1);
        else
            actions->setScheduleFault(Fault::loseConnectionAfterScheduling);
        openReplyOnT1();
        const Draft draft = typeAndLand({QStringLiteral("Maybe")});
        harness.gateway->failTable(drafts, FakeHttpReply::json(200, row.answer));
        QElapsedTimer clock;
        clock.start();
        const auto press = startTask(row.send ? model().sendNow() : model().scheduleDraft());
        // Reads answered past the press's own time-out are still no verdict.
        const qint64 timeout = harness.controlPlaneClient->timeout().count();
        qsizetype readsThen = -1;
        ASSERT_TRUE(waitUntil([&] {
            if (press->finished)
                return true;
            if (clock.elapsed() <= timeout)
                return false;
            if (readsThen < 0)
                readsThen = draftReads();
            return draftReads() >= readsThen + 3;
        }));
        EXPECT_FALSE(press->finished);
        const QString checking =
            row.send
                ? checkingSendText
                : QStringLiteral("The reply to ") + isolatedName(QStringLiteral("Subject of t1")) +
                      QStringLiteral(
                          " may have been scheduled. Kestrevale is checking whether it was.");
        EXPECT_EQ(model().statusMessage(), checking);
        ASSERT_TRUE(model().composerDraft());

        harness.gateway->clearFailure(drafts);
        ASSERT_TRUE(waitUntil([&] { return press->finished; }));
        ASSERT_TRUE(model().composerDraft());
        EXPECT_EQ(model().composerDraft()->id, draft.id);
        if (row.send) {
            EXPECT_EQ(model().statusMessage(), notSentText);
            EXPECT_EQ(actions->mailsSentOf(draft.id), 0);
        } else {
            EXPECT_EQ(model().statusMessage(),
                      QStringLiteral("Send later locked for ") + formatTimestamp(executeAt) + ".");
            actions->setScheduleFault(Fault::none);
        }
        model().discardComposer();
        ASSERT_TRUE(waitUntil([&] { return settled(draft.id); }));
    }
}

TEST_F(DraftEndedTest, WhatIsHeldOfEndedDraftsIsLetGoOnceNoEarlierReadCanAnswer) {
    QStringList ended;
    for (int i = 0; i < 3; ++i) {
        openReplyOnT1();
        const Draft sent = typeAndLand({QStringLiteral("Sent %1").arg(i)});
        awaitTask(model().sendNow());
        ASSERT_EQ(model().statusMessage(), sentText);
        ended.append(sent.id);
        openReplyOnT1();
        const Draft discarded = typeAndLand({QStringLiteral("Discarded %1").arg(i)});
        model().discardComposer();
        ASSERT_TRUE(waitUntil([&] { return storedDraft(discarded.id).isEmpty(); }));
        ended.append(discarded.id);
    }
    // While a read begun before an end is out, that draft's line is kept to answer it.
    const std::chrono::milliseconds readTime = scaledDeadline(1500ms);
    harness.gateway->delayTable(drafts, [readTime](const FakeHttpRequest &request) {
        return request.method == "GET" ? readTime : 0ms;
    });
    const qsizetype reads = draftReads();
    const auto refresh = startTask(model().refreshMailbox());
    ASSERT_TRUE(waitUntil([&] { return draftReads() > reads; }));
    harness.gateway->delayTable(drafts, 0ms);
    openReplyOnT1();
    const Draft last = typeAndLand({QStringLiteral("Last")});
    model().discardComposer();
    ASSERT_TRUE(waitUntil([&] { return storedDraft(last.id).isEmpty() && settled(last.id); }));
    EXPECT_TRUE(model().draftLine(last.id));
    ended.append(last.id);

    ASSERT_TRUE(waitUntil([&] { return refresh->finished && !model().isLoadingMailbox(); }));
    awaitTask(model().refreshMailbox());
    for (const QString &id : std::as_const(ended)) {
        EXPECT_FALSE(model().draftLine(id)) << id.toStdString();
        EXPECT_FALSE(localDraft(id)) << id.toStdString();
    }
}

} // namespace desktop_app_model_draft_ended_test
} // namespace kestrevale::testing
