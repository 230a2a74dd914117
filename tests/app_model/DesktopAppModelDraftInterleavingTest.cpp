// One reply driven by random steps over the loopback fakes (keys; saves answered, slow, failing,
// hung, applied late or refused; send, with the sent row removed at once or a while later, or
// pressed behind a refused save; send later; discard; a lapsed sign-in; sign-out and sign-in;
// another user's sign-in and the first user's return; quit, and a crash, and a start from the
// local file), then the rules checked once everything is let through: every press ends by
// itself; the newest text typed into a draft neither sent nor discarded is on the backend; a
// reopened draft shows it; no draft is sent twice; nothing discarded or sent comes back; nothing
// discarded stays scheduled.
//
// A few seeds run by default. KESTREVALE_SEEDS="first:count" runs others (see
// scripts/interleavings drafts).

#include "app_model/ReplyInterleavingFixture.h"
#include "support/SeedRange.h"

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_draft_interleaving_test {

class DraftInterleavingTest : public ReplyInterleavingFixture {
protected:
    DraftInterleavingTest() { savesMayBeRefused = true; }

    // Opens the reply on "t1": the draft the model holds for it, else a new one.
    void openReply() {
        model().setSelectedThreadID(QStringLiteral("t1"));
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        if (model().composerDraft())
            checkReopened();
    }

    void typeWords() {
        if (!model().composerDraft())
            openReply();
        if (model().composerDraft())
            typeWordsIntoComposer();
    }

    void press(bool later) {
        if (!model().composerDraft())
            return;
        if (!later) {
            send();
            return;
        }
        actions->setScheduleFault(
            pick(3) == 0 ? FakeControlPlane::ScheduleFault::loseConnectionAfterScheduling
                         : FakeControlPlane::ScheduleFault::none);
        model().setScheduleInput(QStringLiteral("tomorrow 9am"));
        tasks.push_back(startTask(model().scheduleDraft()));
        note(QStringLiteral("send later"));
    }

    // The backend refuses the save of the words typed next, and Send is pressed once it has
    // answered.
    void sendBehindRefusedSave() {
        refuseNextSaves(1 + pick(2));
        typeWords();
        if (!model().composerDraft())
            return;
        const QString id = model().composerDraft()->id;
        // Or once the line waits for something else: an outage's retry, a verdict, a sign-in.
        waitUntil(
            [&] {
                const DraftLine *line = model().draftLine(id);
                return !line || line->refusal() || line->pending().isEmpty() ||
                       line->waitingToRetry() || line->settling() || !signedIn();
            },
            2s);
        note(QStringLiteral("its save refused"));
        press(false);
    }

    void step() {
        switch (pick(17)) {
        case 0:
        case 1:
        case 2:
        case 3:
            ensureSignedIn();
            typeWords();
            break;
        case 4:
            setSaves();
            break;
        case 5:
            ensureSignedIn();
            press(false);
            break;
        case 6:
            ensureSignedIn();
            press(true);
            break;
        case 7:
            ensureSignedIn();
            discard();
            break;
        case 8:
            lapseIfSignedIn();
            break;
        case 9:
            if (signedIn()) {
                model().signOut();
                note(QStringLiteral("sign out"));
            }
            ensureSignedIn();
            note(QStringLiteral("sign in"));
            break;
        case 10:
            restart(pick(2) == 0);
            break;
        case 11:
            ensureSignedIn();
            model().handleEscape();
            openReply();
            note(QStringLiteral("reopen"));
            break;
        case 12:
            otherUserSignsInAndOut();
            break;
        case 13:
            ensureSignedIn();
            sendBehindRefusedSave();
            break;
        case 16:
            ensureSignedIn();
            quitRightAfterSendBehindHeldSave([this] { typeWords(); });
            break;
        default:
            waitAWhile();
            break;
        }
    }

    // Every fault ends; the user signs in; everything still carried is let through.
    void heal() {
        healReplies();
        awaitTask(model().refreshMailbox());
    }
};

TEST_P(DraftInterleavingTest, RandomStepsKeepEveryRule) {
    random.seed(GetParam());
    for (int i = 0; i < 24; ++i)
        step();
    heal();
    checkReplies(QStringLiteral("after the steps"));
    checkPressesAtQuit(QStringLiteral("after the steps"));
    restart(false);
    heal();
    checkReplies(QStringLiteral("after a restart"));
    checkPressesAtQuit(QStringLiteral("after a restart"));
    EXPECT_TRUE(violations.isEmpty()) << report();
}

INSTANTIATE_TEST_SUITE_P(Seeds, DraftInterleavingTest, ::testing::ValuesIn(seedRange(4).seeds()));

} // namespace desktop_app_model_draft_interleaving_test
} // namespace kestrevale::testing
