// A Send the user pressed is never dropped in silence. Pressed while the save before it is still
// out, and the program quit (or killed) a moment later: the local file holds the press before the
// program ends, and at the same user's next start the save goes, then the send with the text as
// it was at the press, and the status line says so. Where it cannot go out (its save refused, the
// send refused) the status line says "The reply was not sent." and the draft keeps its text,
// editable. A send that had gone out is never sent again. Another user's start sends nothing of
// the first user's; the first user's next sign-in does. A sign-out, or another user's sign-in, in
// the same state says at once that the reply was not sent, and nothing sends it later.

#include "app_model/DraftLineFixture.h"

#include <QFile>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_draft_quit_send_test {

const QString drafts = QStringLiteral("drafts");
const QString phrase =
    QStringLiteral("The reply to ") + isolatedName(QStringLiteral("Subject of t1"));
const QString beingSent =
    phrase + QStringLiteral(" was not sent before Kestrevale quit. It is being sent now\u2026");
const QString heldBehindEarlierRequest =
    phrase + QStringLiteral(" was not sent before Kestrevale quit. It is sent once a request sent "
                            "before Kestrevale restarted has timed out.");
const QString wasSent =
    phrase + QStringLiteral(" was sent. Send was pressed before Kestrevale quit.");
const QString notSent = QStringLiteral("The reply was not sent.");
const QString changedAfterSend = QStringLiteral("What changed after Send was not sent.");

class QuitSendTest : public DraftLineFixture {
protected:
    // The line the local file holds for the draft, when it holds one.
    std::optional<DraftLine> keptLine(const QString &id) const {
        for (const DraftLine &line : localFile().read(userID()).lines) {
            if (line.id() == id)
                return line;
        }
        return std::nullopt;
    }

    // Types words whose save the gateway holds, presses Send, and types more after the press:
    // the draft as it stood at the press. `gate` holds every save from here on.
    Draft pressSendBehindAHeldSave(std::shared_ptr<FakeHttpGate> &gate) {
        openReplyOnT1();
        const Draft started = type({QStringLiteral("Start")});
        EXPECT_TRUE(waitUntil([&] {
            return storedText(started.id) == started.plainTextBody && settled(started.id);
        }));
        gate = harness.gateway->holdWrites(drafts, "POST");
        const qsizetype writes = draftWrites("POST");
        const Draft pressed = type({QStringLiteral("pressed"), QStringLiteral("text")});
        EXPECT_TRUE(waitUntil([&] { return draftWrites("POST") > writes; }));
        press = startTask(model().sendNow());
        EXPECT_TRUE(model().composerSending());
        // Typed after the press: the composer takes none of it, and says so.
        Draft late = pressed;
        late.plainTextBody += QStringLiteral(" late");
        late.htmlBody = QStringLiteral("<p>") + late.plainTextBody + QStringLiteral("</p>");
        model().editComposerDraft(late);
        EXPECT_EQ(model().composerDraft(), pressed);
        EXPECT_TRUE(model().statusMessage().endsWith(changedAfterSend))
            << model().statusMessage().toStdString();
        return pressed;
    }

    // Starts the program again, with every status text it shows from the start on in `said`.
    void start() {
        said.clear();
        DesktopAppModel &started = harness.makeModel();
        // Heard only while this test lives: the model outlives it as the harness winds down.
        QObject::connect(&started, &DesktopAppModel::statusMessageChanged, &listening,
                         [this, &started] { said.append(started.statusMessage()); });
        awaitTask(started.bootstrap());
    }

    bool saidStartingWith(const QString &text) const {
        return std::any_of(said.cbegin(), said.cend(),
                           [&](const QString &each) { return each.startsWith(text); });
    }

    std::string saidText() const { return said.join(QStringLiteral(" | ")).toStdString(); }

    // The text of the mail sent of the draft, the last when several were.
    QString mailedText(const QString &id) const {
        QString text;
        for (const QJsonObject &mail : actions->sentMails()) {
            if (mail[QStringLiteral("id")].toString() == id)
                text = mail[QStringLiteral("plain_text_body")].toString();
        }
        return text;
    }

    std::shared_ptr<TaskOutcome<void>> press;
    QStringList said;
    QObject listening;
};

TEST_F(QuitSendTest, ASendPressedWhileItsSaveWasHeldGoesAtTheNextStartWithTheTextAtThePress) {
    const struct {
        const char *name;
        std::chrono::milliseconds after;
        // Killed: nothing is written at the end, only what was on disk before.
        bool killed;
    } cases[] = {
        {"quit at once", 0ms, false},
        {"quit 100 ms after the press", 100ms, false},
        {"killed at once", 0ms, true},
        {"killed 300 ms after the press", 300ms, true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<FakeHttpGate> gate;
        const Draft pressed = pressSendBehindAHeldSave(gate);
        // Written ahead: the file holds the press and its text before the program ends.
        const std::optional<DraftLine> kept = keptLine(pressed.id);
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->hasSendQueued());
        EXPECT_EQ(kept->newest().plainTextBody, pressed.plainTextBody);

        spinFor(row.after);
        if (row.killed)
            kill();
        else
            harness.destroyModel();
        EXPECT_TRUE(waitUntil([&] { return press->finished; }));
        EXPECT_EQ(actions->mailsSentOf(pressed.id), 0);
        // The save held at the quit lands after the program has gone.
        gate->open();

        start();
        ASSERT_TRUE(model().session());
        // After the save of the text, once the request out at the quit can no longer land over
        // it (the gateway's time-out, 3 s here).
        EXPECT_TRUE(waitUntil([&] { return actions->mailsSentOf(pressed.id) == 1; }, 15s))
            << saidText();
        EXPECT_EQ(mailedText(pressed.id), pressed.plainTextBody);
        EXPECT_TRUE(said.contains(beingSent)) << saidText();
        EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == wasSent; })) << saidText();
        EXPECT_FALSE(saidStartingWith(notSent)) << saidText();
        EXPECT_TRUE(waitUntil([&] { return !localDraft(pressed.id); }));
        EXPECT_TRUE(waitUntil([&] { return !keptLine(pressed.id); }));

        // Never again: not in this run, not at the next start.
        spinFor(scaledDeadline(300ms));
        harness.destroyModel();
        start();
        spinFor(scaledDeadline(300ms));
        EXPECT_EQ(actions->mailsSentOf(pressed.id), 1);
        EXPECT_FALSE(localDraft(pressed.id));
        EXPECT_FALSE(said.contains(beingSent)) << saidText();
    }
}

TEST_F(QuitSendTest, WhileTheRequestOutAtTheQuitMayLandTheStatusLineSaysTheSendWaitsForIt) {
    std::shared_ptr<FakeHttpGate> gate;
    const Draft pressed = pressSendBehindAHeldSave(gate);
    harness.destroyModel();
    gate->open();
    start();
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == heldBehindEarlierRequest; }))
        << saidText();
    EXPECT_EQ(actions->mailsSentOf(pressed.id), 0);
    // Being sent, the draft takes no change: the text at the press is what goes.
    model().setOpenThreadID(QStringLiteral("t1"));
    model().openReply();
    ASSERT_TRUE(model().composerDraft());
    EXPECT_EQ(model().composerDraft()->id, pressed.id);
    EXPECT_EQ(model().composerDraft()->plainTextBody, pressed.plainTextBody);
    EXPECT_TRUE(model().composerSending());
    type({QStringLiteral("afterwards")});
    EXPECT_EQ(model().composerDraft()->plainTextBody, pressed.plainTextBody);
    EXPECT_TRUE(waitUntil([&] { return actions->mailsSentOf(pressed.id) == 1; }, 15s));
    EXPECT_EQ(mailedText(pressed.id), pressed.plainTextBody);
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == wasSent; })) << saidText();
    EXPECT_FALSE(model().composerDraft());
}

TEST_F(QuitSendTest, ASendPressedBeforeAQuitThatCannotGoOutSaysTheReplyWasNotSentAndKeepsTheText) {
    const struct {
        const char *name;
        // The save at the next start is refused, or the send is.
        bool saveRefused;
    } cases[] = {{"its save refused again at the next start", true},
                 {"the send refused at the next start", false}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<FakeHttpGate> gate;
        const Draft pressed = pressSendBehindAHeldSave(gate);
        harness.destroyModel();
        gate->open();
        if (row.saveRefused)
            harness.gateway->failNext(drafts,
                                      gatewayError(403, QStringLiteral("42501"),
                                                   QStringLiteral("the account is not linked")),
                                      100, "POST");
        else
            actions->setSendFault(FakeControlPlane::SendFault::refuse, 1);

        start();
        EXPECT_TRUE(waitUntil([&] { return saidStartingWith(notSent); }, 15s)) << saidText();
        EXPECT_TRUE(
            waitUntil([&] { return settled(pressed.id) || !model().isSending(pressed.id); }));
        EXPECT_EQ(actions->mailsSentOf(pressed.id), 0);
        // The draft keeps its text, in the list and on this computer, and opens editable.
        ASSERT_TRUE(localDraft(pressed.id));
        EXPECT_EQ(localDraft(pressed.id)->plainTextBody, pressed.plainTextBody);
        if (row.saveRefused)
            EXPECT_EQ(keptText(pressed.id), pressed.plainTextBody);
        else
            EXPECT_EQ(storedText(pressed.id), pressed.plainTextBody);
        harness.gateway->clearFailNext(drafts, "POST");
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        ASSERT_TRUE(model().composerDraft());
        EXPECT_EQ(model().composerDraft()->id, pressed.id);
        EXPECT_EQ(model().composerDraft()->plainTextBody, pressed.plainTextBody);
        EXPECT_FALSE(model().composerSending());
        const Draft edited = type({QStringLiteral("again")});
        EXPECT_EQ(model().composerDraft(), edited);
        EXPECT_TRUE(waitUntil([&] { return storedText(pressed.id) == edited.plainTextBody; }));

        // Nothing sends it later by itself.
        harness.destroyModel();
        start();
        spinFor(scaledDeadline(300ms));
        EXPECT_EQ(actions->mailsSentOf(pressed.id), 0);
        // Discarded, for the next row's reply.
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        ASSERT_TRUE(model().composerDraft());
        model().discardComposer();
        EXPECT_TRUE(waitUntil([&] { return storedDraft(pressed.id).isEmpty(); }));
    }
}

TEST_F(QuitSendTest, ASendThatHadGoneOutBeforeTheQuitIsNeverSentAgain) {
    openReplyOnT1();
    const Draft draft = type({QStringLiteral("Gone"), QStringLiteral("out")});
    ASSERT_TRUE(waitUntil([&] { return settled(draft.id); }));
    actions->setSendFault(FakeControlPlane::SendFault::hangAfterSending, 1);
    press = startTask(model().sendNow());
    ASSERT_TRUE(waitUntil([&] { return actions->mailsSentOf(draft.id) == 1; }));
    harness.destroyModel();

    start();
    // Settled by reading the backend: it holds no draft any more, so it was sent.
    EXPECT_TRUE(waitUntil([&] { return settled(draft.id) && !localDraft(draft.id); }));
    spinFor(scaledDeadline(300ms));
    EXPECT_EQ(actions->mailsSentOf(draft.id), 1);
    EXPECT_FALSE(said.contains(beingSent)) << saidText();
    harness.destroyModel();
    start();
    spinFor(scaledDeadline(300ms));
    EXPECT_EQ(actions->mailsSentOf(draft.id), 1);
}

TEST_F(QuitSendTest, AnotherUsersStartSendsNothingOfTheFirstUsersAndTheFirstUsersNextSignInDoes) {
    std::shared_ptr<FakeHttpGate> gate;
    const Draft pressed = pressSendBehindAHeldSave(gate);
    harness.destroyModel();
    gate->open();
    // Someone else signed in on this computer meanwhile.
    harness.auth.setUser(FakeAuthServer::otherUser());
    harness.storeSession();

    start();
    ASSERT_TRUE(model().session());
    ASSERT_NE(model().session()->user.id, userID());
    spinFor(scaledDeadline(500ms));
    EXPECT_EQ(actions->mailsSentOf(pressed.id), 0);
    EXPECT_FALSE(said.contains(beingSent)) << saidText();
    // Still on this computer, for its user.
    const std::optional<DraftLine> kept = keptLine(pressed.id);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->hasSendQueued());

    model().signOut();
    harness.auth.setUser({});
    said.clear();
    signInAgain();
    ASSERT_EQ(model().session()->user.id, userID());
    EXPECT_TRUE(waitUntil([&] { return actions->mailsSentOf(pressed.id) == 1; }, 15s))
        << saidText();
    EXPECT_EQ(mailedText(pressed.id), pressed.plainTextBody);
    EXPECT_TRUE(said.contains(beingSent)) << saidText();
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == wasSent; })) << saidText();
}

TEST_F(QuitSendTest, ASignOutOrAnotherUsersSignInWithTheSendQueuedSaysTheReplyWasNotSent) {
    const struct {
        const char *name;
        // Another user signs in over this one, rather than this one signing out.
        bool otherUser;
    } cases[] = {{"a sign-out", false}, {"another user's sign-in", true}};
    QObject::connect(&model(), &DesktopAppModel::statusMessageChanged, &listening,
                     [this] { said.append(model().statusMessage()); });
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<FakeHttpGate> gate;
        const Draft pressed = pressSendBehindAHeldSave(gate);
        said.clear();
        if (row.otherUser) {
            harness.auth.setUser(FakeAuthServer::otherUser());
            signInAgain();
            ASSERT_NE(model().session()->user.id, userID());
            EXPECT_TRUE(said.contains(notSent)) << saidText();
        } else {
            model().signOut();
            // Said with the sign-out, the last thing the status line shows.
            EXPECT_EQ(model().statusMessage(), QStringLiteral("Signed out. ") + notSent);
        }
        EXPECT_TRUE(waitUntil([&] { return press->finished; }));
        // Not on disk any more either: a crash now sends nothing the user was told did not go.
        const std::optional<DraftLine> kept = keptLine(pressed.id);
        ASSERT_TRUE(kept);
        EXPECT_FALSE(kept->hasSendQueued());
        EXPECT_EQ(kept->newest().plainTextBody, pressed.plainTextBody);
        gate->open();

        if (model().session())
            model().signOut();
        harness.auth.setUser({});
        signInAgain();
        ASSERT_EQ(model().session()->user.id, userID());
        EXPECT_TRUE(waitUntil([&] { return settled(pressed.id); }, 10s));
        spinFor(scaledDeadline(300ms));
        EXPECT_EQ(actions->mailsSentOf(pressed.id), 0);
        EXPECT_EQ(storedText(pressed.id), pressed.plainTextBody);
        ASSERT_TRUE(localDraft(pressed.id));
        EXPECT_EQ(localDraft(pressed.id)->plainTextBody, pressed.plainTextBody);
        // Discarded, for the next row's reply.
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        ASSERT_TRUE(model().composerDraft());
        ASSERT_EQ(model().composerDraft()->id, pressed.id);
        model().discardComposer();
        EXPECT_TRUE(waitUntil([&] { return storedDraft(pressed.id).isEmpty(); }));
    }
}

} // namespace desktop_app_model_draft_quit_send_test
} // namespace kestrevale::testing
