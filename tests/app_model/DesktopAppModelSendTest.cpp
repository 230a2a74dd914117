/*
 * Tests the signed-in desktop model's send, send-later, escape and discard paths against a fake
 * database gateway and a fake control plane. Each test drives the model through its public calls,
 * then checks the backend's stored draft, the recorded control-plane requests and the model's
 * status line. A send must save the draft first, post it once, and carry only the draft id in its
 * body. A failed save or a failed send leaves the composer holding the draft. Table delays,
 * failures and reply gates keep saves or sends outstanding, so a test can act while they are still
 * out.
 */
#include "app_model/SignedInComposeFixture.h"

#include "design/WindowFocusCoordinator.h"
#include "model/DisplayFormatting.h"
#include "support/BackendRowFixtures.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_send_test {

using SendTest = SignedInComposeFixture;

TEST_F(SendTest, QuickEditsLandNewestLastAndADoubleSendPostsOnceAfterTheSave) {
    // A slow database: saves overlap the typing.
    harness.gateway->delayTable(QStringLiteral("drafts"), 40ms);
    // openReply creates the composer's draft. The copy on the next line supplies its id and is
    // then used as the buffer for the edits.
    model().openReply();
    Draft draft = *model().composerDraft();
    // Each pass makes the body one character longer, so pass 20 leaves twenty x's inside the
    // paragraph. Only that last body must reach the backend before the send posts.
    for (int key = 1; key <= 20; ++key) {
        draft.htmlBody = QStringLiteral("<p>%1</p>").arg(QString(key, u'x'));
        model().editComposerDraft(draft);
    }
    const QString newest = draft.htmlBody;
    // Reads the model's draft list fresh on every call, so it can be checked again after the send,
    // matching by id.
    const auto listed = [&] {
        const QList<Draft> drafts = model().drafts();
        return std::any_of(drafts.cbegin(), drafts.cend(),
                           [&](const Draft &candidate) { return candidate.id == draft.id; });
    };
    // Precondition: the reply is listed before sending, so a false result later shows that the
    // send removed it.
    ASSERT_TRUE(listed());

    // What the backend held when the send arrived.
    QStringList heldAtSend;
    // Records the stored html at the moment the send arrives. A send that did not wait for the
    // pending saves would record an older, shorter body here.
    harness.controlPlane.on("POST", sendPath(), [&](const FakeHttpRequest &) {
        heldAtSend.append(storedDraft(draft.id).value(QStringLiteral("html_body")).toString());
        return FakeHttpReply::json(200, R"({"ok":true,"result":{"id":"sent-1","threadId":"t1"}})");
    });
    // The refresh that follows the send is slow: the sent draft leaves the list before it ends,
    // and the backend's copy does not bring it back.
    harness.gateway->delayTable(QStringLiteral("gmail_threads"), 200ms);
    // Both presses start before either finishes, so the second press overlaps the first.
    const auto first = startTask(model().sendNow());
    const auto second = startTask(model().sendNow());
    // Checked straight after the presses, so the sending flag must already be set by then.
    EXPECT_TRUE(model().isSending(draft.id));
    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage() == QStringLiteral("Draft sent through the control plane.");
    }));
    // The status line is reached while the 200 ms thread refresh is still running, so the draft
    // must already be off the list at this point.
    EXPECT_FALSE(listed());
    ASSERT_TRUE(waitUntil([&] { return first->finished && second->finished; }));
    EXPECT_FALSE(listed());
    // Lets any late work run, so that a stray second post or the draft coming back to the list
    // would show in the checks below.
    spinFor(100ms);

    // Exactly one entry: one post reached the backend, and it saw the newest body.
    EXPECT_EQ(heldAtSend, QStringList{newest});
    const QList<FakeHttpRequest> sends = harness.controlPlane.requestsTo(sendPath());
    ASSERT_EQ(sends.size(), 1);
    EXPECT_EQ(sends.first().jsonBody().toObject(),
              (QJsonObject{{QStringLiteral("draftId"), draft.id}}));
    // Twenty edits coalesce into a handful of writes.
    EXPECT_LE(draftWrites("POST"), 3);
    EXPECT_EQ(storedDraft(draft.id).value(QStringLiteral("html_body")).toString(), newest);
    EXPECT_FALSE(model().composerDraft());
    EXPECT_FALSE(model().isSending(draft.id));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Draft sent through the control plane."));
    // The thread id comes from the send's reply.
    EXPECT_EQ(model().openThreadID(), QStringLiteral("t1"));
}

// Nothing was typed, so no edit ever queued a save; the send itself must store the body before
// posting.
TEST_F(SendTest, AReplyNeverEditedIsSavedBeforeItIsSent) {
    model().openReply();
    const Draft draft = *model().composerDraft();
    awaitTask(model().sendNow());
    ASSERT_EQ(harness.controlPlane.requestsTo(sendPath()).size(), 1);
    EXPECT_EQ(storedDraft(draft.id).value(QStringLiteral("html_body")).toString(), draft.htmlBody);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Draft sent through the control plane."));
}

TEST_F(SendTest, ASaveThatFailsStopsTheSendAndSaysSo) {
    harness.gateway->failTable(QStringLiteral("drafts"),
                               gatewayError(503, QStringLiteral("XX000"), "database asleep"));
    // Every write to the drafts table fails with the 503 set just above, so the save made for the
    // send cannot succeed.
    const Draft draft = openEditedReply(QStringLiteral("<p>Unsaved</p>"));

    awaitTask(model().sendNow());

    // A failed save must stop the send before any post reaches the control plane.
    EXPECT_TRUE(harness.controlPlane.requestsTo(sendPath()).isEmpty());
    EXPECT_TRUE(model().statusMessage().startsWith(
        QStringLiteral("The draft could not be saved, so it was not sent: ")))
        << model().statusMessage().toStdString();
    EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("database asleep")));
    // The composer and the list keep the edited draft, even though it never reached the backend.
    EXPECT_EQ(model().composerDraft(), draft);
    EXPECT_EQ(model().drafts().first(), draft);
    EXPECT_FALSE(model().isSending(draft.id));
}

class StalledSaveTest : public SendTest {
protected:
    // Scaled: the limit also covers the sign-in and the first reads, which must not trip it.
    StalledSaveTest() { gatewayTimeout = scaledDeadline(300ms); }
};

// The drafts table never answers. Only the fixture's gateway timeout turns this hang into a
// failure.
TEST_F(StalledSaveTest, ASaveThatNeverAnswersFailsTheSendWithoutSendingAnything) {
    harness.gateway->failTable(QStringLiteral("drafts"), FakeHttpReply::never());
    const Draft draft = openEditedReply(QStringLiteral("<p>Stuck</p>"));
    const auto send = startTask(model().sendNow());
    // Pressed again while the save hangs: still one send at most.
    awaitTask(model().sendNow());
    // The first send must still end, through the timeout, rather than wait forever.
    ASSERT_TRUE(waitUntil([&] { return send->finished; }));

    EXPECT_TRUE(harness.controlPlane.requestsTo(sendPath()).isEmpty());
    EXPECT_TRUE(model().statusMessage().startsWith(
        QStringLiteral("The draft could not be saved, so it was not sent: ")))
        << model().statusMessage().toStdString();
    EXPECT_EQ(model().composerDraft(), draft);
    // Closes the connections left hanging by the never-answering reply.
    harness.gateway->server().closeAllConnections();
}

TEST_F(SendTest, ASendsAnswerLeavesTheKeyboardInThePaletteOpenedMeanwhile) {
    // The user opens the palette while the send is on its way.
    harness.controlPlane.on("POST", sendPath(), [&](const FakeHttpRequest &) {
        // Runs while the send request is out, so the palette opens between the press and the
        // answer.
        model().openCommandPalette();
        return FakeHttpReply::json(200, R"({"ok":true,"result":{"id":"sent-1","threadId":"t1"}})");
    });
    openEditedReply(QStringLiteral("<p>Hello</p>"));
    // The keyboard starts in the composer that the send will close.
    model().requestFocus(DesktopFocusTarget::composerBody);

    awaitTask(model().sendNow());

    ASSERT_FALSE(model().composerDraft());
    EXPECT_TRUE(model().commandPaletteOpen());
    EXPECT_EQ(model().focusedZone(), FocusedZone::commandPalette);
    // The send's answer must not queue a move to the thread list while the palette holds the
    // keyboard.
    EXPECT_NE(model().focusCoordinator().pendingTarget(), DesktopFocusTarget::threadList);
    // The composer it would have gone back to is gone: the list has it once the palette closes.
    model().handleEscape();
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
}

TEST_F(SendTest, AFailedSendKeepsTheComposerOpenWithTheError) {
    // The plain-text body of the 500 reply becomes the status line word for word, as checked
    // below.
    harness.controlPlane.on("POST", sendPath(),
                            FakeHttpReply::status(500, "Gmail refused the message.", "text/plain"));
    const Draft draft = openEditedReply(QStringLiteral("<p>Hello</p>"));

    awaitTask(model().sendNow());

    EXPECT_EQ(harness.controlPlane.requestsTo(sendPath()).size(), 1);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Gmail refused the message."));
    EXPECT_EQ(model().composerDraft(), draft);
    EXPECT_EQ(model().mode(), DesktopMode::composer);
    // The sending flag clears on failure; without that, the retry below could not post.
    EXPECT_FALSE(model().isSending(draft.id));

    // Pressing again tries again.
    awaitTask(model().sendNow());
    // A second press posts again, so a failure does not block a retry.
    EXPECT_EQ(harness.controlPlane.requestsTo(sendPath()).size(), 2);
}

// Send takes the draft as it stands at the press. A change that reaches the model while the send
// is out (typed, or a rewrite asked before Send) is not taken, and the status line says so; sent,
// the mail holds the draft as pressed, and refused, the composer is handed back with it and takes
// changes again.
class SendHeldTest : public SendTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {
protected:
    // First tuple element: true makes the control plane refuse the send.
    bool refused() const { return std::get<0>(GetParam()); }
    // Second tuple element: true makes the change a rewrite asked before Send; false makes it an
    // edit typed after the press.
    bool byRewrite() const { return std::get<1>(GetParam()); }
};

TEST_P(SendHeldTest, AChangeWhileTheSendIsOutIsNotTakenAndTheStatusLineSaysSo) {
    // Holds the send's reply until opened, so the change below lands while the send is still out.
    const auto sendGate = std::make_shared<FakeHttpGate>();
    QString heldAtSend;
    harness.controlPlane.on("POST", sendPath(), [&](const FakeHttpRequest &request) {
        // Captures the stored plain-text body of the posted draft id at the moment the send
        // arrives.
        heldAtSend = storedDraft(request.jsonBody()[QStringLiteral("draftId")].toString())
                         .value(QStringLiteral("plain_text_body"))
                         .toString();
        const FakeHttpReply answer =
            refused() ? FakeHttpReply::status(500, "Gmail refused the message.", "text/plain")
                      : FakeHttpReply::json(
                            200, R"({"ok":true,"result":{"id":"sent-1","threadId":"t1"}})");
        return answer.heldBy(sendGate);
    });
    const QString aiPath = QStringLiteral("/api/actions/ai");
    const auto rewriteGate = std::make_shared<FakeHttpGate>();
    // The rewrite reply is held by its own gate. It is asked before Send and released only after
    // the send has posted.
    harness.controlPlane.on("POST", aiPath,
                            FakeHttpReply::json(200, R"({"action":"rewrite",)"
                                                     R"("replacementText":"Rewritten",)"
                                                     R"("summary":"Rewrote it."})")
                                .heldBy(rewriteGate));
    const Draft pressed = openEditedReply(QStringLiteral("<p>As pressed</p>"));
    std::shared_ptr<TaskOutcome<void>> rewrite;
    if (byRewrite()) {
        rewrite = startTask(model().runAIAssist());
        // Waits until the AI request has reached the control plane, so the rewrite is truly asked
        // before Send.
        ASSERT_TRUE(waitUntil([&] { return harness.controlPlane.requestsTo(aiPath).size() == 1; }));
    }
    EXPECT_FALSE(model().composerSending());

    const auto send = startTask(model().sendNow());
    EXPECT_TRUE(model().composerSending());
    // Waits for the post to arrive, so the change that follows happens with the send outstanding.
    ASSERT_TRUE(waitUntil([&] { return harness.controlPlane.requestsTo(sendPath()).size() == 1; }));
    if (byRewrite()) {
        rewriteGate->open();
        ASSERT_TRUE(waitUntil([&] { return rewrite->finished; }));
    } else {
        Draft later = pressed;
        // The typed change appends " PS" to both bodies.
        later.plainTextBody += QStringLiteral(" PS");
        later.htmlBody = QStringLiteral("<p>As pressed PS</p>");
        model().editComposerDraft(later);
    }
    // Neither the composer nor the local copy takes the change while the send is out.
    EXPECT_EQ(model().composerDraft(), pressed);
    EXPECT_EQ(localDraft(pressed.id), pressed);
    EXPECT_TRUE(model().statusMessage().endsWith(
        QStringLiteral(" is being sent as it was when Send was pressed. What changed after Send "
                       "was not sent.")))
        << model().statusMessage().toStdString();
    EXPECT_TRUE(model().composerSending());

    sendGate->open();
    ASSERT_TRUE(waitUntil([&] { return send->finished; }));
    // The backend's copy at send time held the body as pressed.
    EXPECT_EQ(heldAtSend, pressed.plainTextBody);
    EXPECT_FALSE(model().composerSending());
    if (!refused()) {
        EXPECT_FALSE(model().composerDraft());
        EXPECT_EQ(model().statusMessage(), QStringLiteral("Draft sent through the control plane."));
        return;
    }
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Gmail refused the message."));
    // Refused: the composer is handed back with the draft as pressed, not with the change that was
    // turned away.
    EXPECT_EQ(model().composerDraft(), pressed);
    // Handed back: the next change is the draft's again, and saved.
    Draft after = pressed;
    after.plainTextBody = QStringLiteral("After the refusal");
    after.htmlBody = QStringLiteral("<p>After the refusal</p>");
    model().editComposerDraft(after);
    EXPECT_EQ(model().composerDraft(), after);
    // The saved copy catches up with the new edit, so the save path works again after the refusal.
    EXPECT_TRUE(waitUntil([&] {
        return storedDraft(pressed.id).value(QStringLiteral("plain_text_body")).toString() ==
               after.plainTextBody;
    }));
}

// Runs all four combinations. The name builder puts the change kind first, so (refused = true,
// rewrite = false) is named TypedThenRefused.
INSTANTIATE_TEST_SUITE_P(SentOrRefused, SendHeldTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<1>(info.param) ? "Rewrite" : "Typed") +
                                    (std::get<0>(info.param) ? "ThenRefused" : "ThenSent");
                         });

TEST_F(SendTest, SendLaterStoresTheControlPlanesTime) {
    harness.controlPlane.on(
        "POST", QStringLiteral("/api/actions/schedule"),
        FakeHttpReply::json(200, R"({"ok":true,"executeAt":"2026-03-06T12:00:00Z",)"
                                 R"("previewOnly":false,"scheduledActionId":"sa-1"})"));
    const Draft draft = openEditedReply(QStringLiteral("<p>Later</p>"));
    model().setScheduleInput(QStringLiteral("Friday at noon"));
    model().setSchedulePanelOpen(true);

    awaitTask(model().scheduleDraft());

    // The schedule call is the last request the control plane saw.
    const FakeHttpRequest request = harness.controlPlane.lastRequest();
    EXPECT_EQ(request.path, QStringLiteral("/api/actions/schedule"));
    const QJsonObject body = request.jsonBody().toObject();
    EXPECT_EQ(body.value(QStringLiteral("draftId")).toString(), draft.id);
    EXPECT_EQ(body.value(QStringLiteral("scheduleInput")).toString(),
              QStringLiteral("Friday at noon"));
    EXPECT_EQ(body.value(QStringLiteral("threadId")).toString(), QStringLiteral("t1"));
    EXPECT_EQ(body.value(QStringLiteral("linkedAccountId")).toString(), QStringLiteral("acc-1"));
    // The default of true means a missing key fails this check; only an explicit false passes.
    EXPECT_FALSE(body.value(QStringLiteral("previewOnly")).toBool(true));
    // Only checks that a timezone is sent, not its value.
    EXPECT_FALSE(body.value(QStringLiteral("timezone")).toString().isEmpty());

    const QString executeAt = QStringLiteral("2026-03-06T12:00:00Z");
    ASSERT_TRUE(model().composerDraft());
    // scheduledFor takes the reply's executeAt, not the text typed into the schedule input.
    EXPECT_EQ(model().composerDraft()->scheduledFor, executeAt);
    EXPECT_EQ(model().composerDraft()->htmlBody, draft.htmlBody);
    EXPECT_EQ(model().drafts().first().scheduledFor, executeAt);
    EXPECT_FALSE(model().schedulePanelOpen());
    // The preview and the status line both use formatTimestamp of executeAt.
    EXPECT_EQ(model().schedulePreview(), formatTimestamp(executeAt));
    EXPECT_EQ(model().statusMessage(),
              QStringLiteral("Send later locked for ") + formatTimestamp(executeAt) + ".");
    // The stored scheduled_for is written later, so the test waits for it.
    EXPECT_TRUE(waitUntil([&] {
        return storedDraft(draft.id).value(QStringLiteral("scheduled_for")).toString() == executeAt;
    }));
}

TEST_F(SendTest, ANewMessageIsScheduledWithoutAThread) {
    harness.controlPlane.on("POST", QStringLiteral("/api/actions/schedule"),
                            FakeHttpReply::json(200,
                                                R"({"ok":true,"executeAt":"2026-03-06T12:00:00Z",)"
                                                R"("previewOnly":false})"));
    model().newMessage();
    awaitTask(model().scheduleDraft());
    const QJsonObject body = harness.controlPlane.lastRequest().jsonBody().toObject();
    EXPECT_EQ(body.value(QStringLiteral("draftId")).toString(), model().composerDraft()->id);
    // A new message has no thread, so the key is left out of the body rather than sent empty.
    EXPECT_FALSE(body.contains(QStringLiteral("threadId")));
    EXPECT_EQ(model().composerDraft()->scheduledFor, QStringLiteral("2026-03-06T12:00:00Z"));
}

TEST_F(SendTest, AFailedScheduleChangesNothing) {
    harness.controlPlane.on("POST", QStringLiteral("/api/actions/schedule"),
                            FakeHttpReply::status(500, "No such time.", "text/plain"));
    const Draft draft = openEditedReply(QStringLiteral("<p>Later</p>"));
    model().setSchedulePreview(QStringLiteral("earlier"));

    awaitTask(model().scheduleDraft());

    EXPECT_EQ(model().statusMessage(), QStringLiteral("No such time."));
    EXPECT_EQ(model().composerDraft(), draft);
    // The failure leaves the earlier preview in place.
    EXPECT_EQ(model().schedulePreview(), QStringLiteral("earlier"));
}

TEST_F(SendTest, EscapeKeepsTheSavedDraftAndDiscardDeletesItAfterItsSaves) {
    // Saves are delayed 30 ms, so each save is still pending when the next step runs.
    harness.gateway->delayTable(QStringLiteral("drafts"), 30ms);
    const Draft draft = openEditedReply(QStringLiteral("<p>Keep me</p>"));
    // Escape closes the composer but keeps the draft; it appears in the store once its save lands.
    model().handleEscape();
    EXPECT_FALSE(model().composerDraft());
    EXPECT_TRUE(waitUntil([&] { return !storedDraft(draft.id).isEmpty(); }));
    EXPECT_EQ(model().drafts().first(), draft);

    model().openReply();
    ASSERT_EQ(model().composerDraft(), draft);
    Draft edited = draft;
    edited.htmlBody = QStringLiteral("<p>Changed my mind</p>");
    model().editComposerDraft(edited);
    // Discard comes right after an edit whose save is still pending.
    model().discardComposer();
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Reply discarded."));
    // The draft leaves the model's list at once, before the delete reaches the backend.
    EXPECT_TRUE(std::none_of(model().drafts().cbegin(), model().drafts().cend(),
                             [&](const Draft &stored) { return stored.id == draft.id; }));

    // The delete follows the save still under way, which would otherwise bring the draft back.
    EXPECT_TRUE(waitUntil([&] { return draftWrites("DELETE") == 1; }));
    // Gives any late save time to land; the row must stay deleted.
    spinFor(100ms);
    EXPECT_TRUE(storedDraft(draft.id).isEmpty());
}

} // namespace desktop_app_model_send_test
} // namespace kestrevale::testing
