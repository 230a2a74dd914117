/*
 * Exercises DesktopAppModel's composer with a harness built by makeModel and a fixed mailbox
 * loaded through applyMailboxData. Each test calls the model's public actions and then reads back
 * composerDraft, drafts, mode, focusedZone, selectedThreadID, openThreadID and statusMessage. It
 * also asserts request counts on harness.gateway or harness.controlPlane where a path must stay
 * local. ComposeTest runs the harness in demo mode, and SignedOutComposeTest reuses every helper
 * with the harness in live mode. This shows that the same calls refuse to fall back to local
 * sending when no session exists.
 */
#include "app_model/AppModelHarness.h"

#include "design/WindowFocusCoordinator.h"
#include "model/DisplayFormatting.h"
#include "model/RelativeTime.h"

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_compose_test {

// The composer over local data, without a backend session: opening, reuse, editing, closing and
// discarding, and the local send paths of the demo workspace.
class ComposeTest : public ::testing::Test {
protected:
    // The model is built in the constructor, so every test starts with a model but no accounts,
    // threads or drafts until loadMailbox runs.
    explicit ComposeTest(HarnessMode mode = HarnessMode::demo) : harness(mode) {
        harness.makeModel();
    }

    DesktopAppModel &model() { return *harness.model; }

    // Subject and snippet come from the id, so thread t1's subject is "Subject of t1", which reply
    // and forward subjects then prefix. The account defaults to acc-1.
    static ThreadSummary thread(const QString &id, const QString &accountID = "acc-1") {
        return ThreadSummary{.id = id,
                             .linkedAccountID = accountID,
                             .subject = QStringLiteral("Subject of ") + id,
                             .snippet = QStringLiteral("Snippet of ") + id,
                             .participants = {{.name = std::nullopt, .email = "ada@x"}},
                             .lastMessageAt = QStringLiteral("2026-03-01T12:00:00Z"),
                             .labels = {QStringLiteral("INBOX")}};
    }

    static LinkedAccount account(const QString &id, qint64 order) {
        return LinkedAccount{
            .id = id,
            .userID = QStringLiteral("owner"),
            .emailAddress = id + QStringLiteral("@example.com"),
            .accountOrder = order,
            .sendAsAliases = {{.sendAsEmail = id + QStringLiteral("@example.com")}}};
    }

    // Accounts are passed with acc-2 first but acc-1 holding order 0. Thread t1 holds two messages
    // from different senders, and t2 belongs to acc-2. Any drafts given are handed to the model
    // with the snapshot.
    void loadMailbox(QList<Draft> drafts = {}) {
        const ThreadMessage latest{.id = QStringLiteral("m2"),
                                   .threadID = QStringLiteral("t1"),
                                   .from = {.name = QStringLiteral("Grace"), .email = "grace@x"},
                                   .to = {{.name = std::nullopt, .email = "acc-1@example.com"}},
                                   .cc = {{.name = std::nullopt, .email = "bob@x"}},
                                   .sentAt = QStringLiteral("2026-03-01T12:00:00Z"),
                                   .plainTextBody = QStringLiteral("Latest <text>")};
        const ThreadMessage earlier{.id = QStringLiteral("m1"),
                                    .threadID = QStringLiteral("t1"),
                                    .from = {.name = std::nullopt, .email = "early@x"},
                                    .sentAt = QStringLiteral("2026-03-01T10:00:00Z"),
                                    .plainTextBody = QStringLiteral("Earlier")};
        // Oldest last, as the snapshot lists them: the reply still answers m2.
        model().applyMailboxData({account("acc-2", 1), account("acc-1", 0)}, std::move(drafts),
                                 {{QStringLiteral("t1"), {latest, earlier}}},
                                 {thread("t1"), thread("t2", "acc-2")});
    }

    AppModelHarness harness;
};

// Each row names an open action through a member pointer and the refusal it must show. With no
// mailbox, none may open a draft or leave inbox mode, and newMessage refuses because no account
// exists.
TEST_F(ComposeTest, WithoutAThreadNothingOpens) {
    const struct {
        void (DesktopAppModel::*open)();
        const char *status;
    } cases[] = {
        {&DesktopAppModel::openReply, "Select a thread before opening a reply."},
        {&DesktopAppModel::openReplyAll, "Select a thread before opening a reply-all."},
        {&DesktopAppModel::openForward, "Select a thread before forwarding."},
    };
    for (const auto &row : cases) {
        (model().*row.open)();
        EXPECT_EQ(model().statusMessage(), QString::fromLatin1(row.status));
        EXPECT_FALSE(model().composerDraft());
        EXPECT_EQ(model().mode(), DesktopMode::inbox);
    }
    model().newMessage();
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Connect a mailbox before composing."));
    EXPECT_FALSE(model().composerDraft());
}

TEST_F(ComposeTest, AReplyOpensOnTheSelectedThreadAnsweringItsLatestMessage) {
    loadMailbox();
    model().setScheduleInput(QStringLiteral("Friday"));
    model().setSchedulePreview(QStringLiteral("Fri"));
    model().setCommandPaletteOpen(true);

    // Nothing selected: the first thread of the list.
    model().openReplyAll();

    // With nothing selected or open, the reply falls to the first listed thread, t1, and the model
    // selects and opens it too.
    ASSERT_TRUE(model().composerDraft());
    const Draft &draft = *model().composerDraft();
    EXPECT_EQ(draft.mode, DraftMode::reply);
    EXPECT_EQ(draft.threadID, QStringLiteral("t1"));
    // Reply-all addresses the latest message's sender and its cc. acc-1's own address, which was
    // in that message's to list, is left out.
    EXPECT_EQ(draft.to, (QStringList{"grace@x", "bob@x"}));
    EXPECT_EQ(draft.subject, QStringLiteral("Re: Subject of t1"));
    EXPECT_EQ(draft.htmlBody,
              QStringLiteral("<p></p><p><br></p><blockquote>Grace, acc-1</blockquote>"));
    EXPECT_EQ(draft.fromAlias, QStringLiteral("acc-1@example.com"));
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
    EXPECT_EQ(model().openThreadID(), QStringLiteral("t1"));
    // Opening the composer resets the schedule input to its default and clears the preview and
    // palette that were set above.
    EXPECT_EQ(model().scheduleInput(), QStringLiteral("Tomorrow 9am"));
    EXPECT_FALSE(model().schedulePreview());
    EXPECT_FALSE(model().commandPaletteOpen());
    EXPECT_EQ(model().focusedZone(), FocusedZone::composerBody);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Reply-all composer opened."));
    EXPECT_EQ(model().mode(), DesktopMode::composer);
    // Built, not stored: only an edit stores it.
    EXPECT_TRUE(model().drafts().isEmpty());
}

// A reply that has been edited is stored, and escape then closes it back to thread mode. Reply-all
// then finds that stored draft and reopens it unchanged, under the reply-all status.
TEST_F(ComposeTest, AStoredReplyOrForwardIsReopenedUnchanged) {
    loadMailbox();
    model().setOpenThreadID(QStringLiteral("t1"));
    model().openReply();
    Draft edited = *model().composerDraft();
    edited.to = {QStringLiteral("only@x")};
    edited.htmlBody = QStringLiteral("<p>Mine</p>");
    model().editComposerDraft(edited);
    model().handleEscape();
    EXPECT_FALSE(model().composerDraft());
    EXPECT_EQ(model().drafts(), QList<Draft>{edited});
    EXPECT_EQ(model().openThreadID(), QStringLiteral("t1"));
    EXPECT_EQ(model().mode(), DesktopMode::thread);

    // Reply-all reopens the reply draft as it was left.
    model().openReplyAll();
    EXPECT_EQ(model().composerDraft(), edited);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Reply-all composer opened."));

    // A forward is a draft of its own.
    model().openForward();
    ASSERT_TRUE(model().composerDraft());
    EXPECT_NE(model().composerDraft()->id, edited.id);
    EXPECT_EQ(model().composerDraft()->mode, DraftMode::forward);
    // The forward quotes the latest message's plain text with its angle brackets escaped, "Latest
    // <text>" becoming "Latest &lt;text&gt;", and starts with no recipients.
    EXPECT_EQ(model().composerDraft()->htmlBody,
              QStringLiteral("<p></p><p><br></p><blockquote>Latest &lt;text&gt;</blockquote>"));
    EXPECT_TRUE(model().composerDraft()->to.isEmpty());
    EXPECT_EQ(model().composerDraft()->subject, QStringLiteral("Fwd: Subject of t1"));

    // A reply never stored is built again with a new identifier.
    model().closeComposer();
    // An unedited forward is never stored, so each reopening builds a new draft with a new id.
    model().openForward();
    const QString firstForward = model().composerDraft()->id;
    model().closeComposer();
    model().openForward();
    EXPECT_NE(model().composerDraft()->id, firstForward);
}

TEST_F(ComposeTest, ANewMessageUsesTheComposeAccount) {
    // With no accounts there is no compose account. After loading it is acc-1, the account with
    // order 0. It then follows the selected account even when that id matches no account.
    EXPECT_FALSE(model().composeAccountID());
    loadMailbox();
    EXPECT_EQ(model().composeAccountID(), QStringLiteral("acc-1"));
    model().setSelectedAccountID(QStringLiteral("gone"));
    EXPECT_EQ(model().composeAccountID(), QStringLiteral("gone"));
    // Selecting "all" sends the compose account back to acc-1, as the new draft's linkedAccountID
    // shows.
    model().setSelectedAccountID(QStringLiteral("all"));

    model().setOpenThreadID(QStringLiteral("t1"));
    model().setSelectedThreadID(QStringLiteral("t1"));
    // A new message clears both the open and the selected thread, and focus goes to the recipients
    // rather than the body.
    model().newMessage();

    ASSERT_TRUE(model().composerDraft());
    EXPECT_EQ(model().composerDraft()->mode, DraftMode::compose);
    EXPECT_EQ(model().composerDraft()->linkedAccountID, QStringLiteral("acc-1"));
    EXPECT_EQ(model().composerDraft()->htmlBody, QStringLiteral("<p></p>"));
    EXPECT_EQ(model().composerDraft()->userID, QStringLiteral("owner"));
    EXPECT_FALSE(model().composerDraft()->threadID);
    EXPECT_FALSE(model().openThreadID());
    EXPECT_FALSE(model().selectedThreadID());
    EXPECT_EQ(model().focusedZone(), FocusedZone::composerRecipients);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("New message ready."));
    EXPECT_EQ(model().mode(), DesktopMode::composer);

    // Closed, the list selects again the thread that the keys act on.
    model().closeComposer();
    // On close the list selection returns to the first visible thread, not to the t1 that was
    // cleared.
    EXPECT_EQ(model().selectedThreadID(), model().visibleThreads().first().id);
    EXPECT_EQ(model().mode(), DesktopMode::inbox);
}

TEST_F(ComposeTest, EditsAreKeptLocallyNewestFirst) {
    const Draft other{.id = QStringLiteral("other"), .subject = QStringLiteral("Other")};
    loadMailbox({other});
    model().newMessage();
    Draft draft = *model().composerDraft();
    draft.subject = QStringLiteral("First");
    model().editComposerDraft(draft);
    // The first edit stores the draft ahead of the existing one. A second edit with the same id
    // replaces it in place, so the list stays at two.
    EXPECT_EQ(model().drafts(), (QList<Draft>{draft, other}));
    draft.subject = QStringLiteral("Second");
    model().editComposerDraft(draft);
    EXPECT_EQ(model().drafts(), (QList<Draft>{draft, other}));
    EXPECT_EQ(model().composerDraft(), draft);

    // The selection is the composer's alone.
    model().updateComposerDraft(2, 5, QStringLiteral("con"));
    EXPECT_EQ(model().composerSelectionText(), QStringLiteral("con"));
    EXPECT_EQ(model().composerDraft()->selectionStart, 2);
    EXPECT_EQ(model().composerDraft()->selectionEnd, 5);
    EXPECT_EQ(model().drafts().first(), draft);
    model().closeComposer();
    // With the composer closed, the selection text is still recorded, and offsets of nullopt are
    // accepted.
    model().updateComposerDraft(std::nullopt, std::nullopt, QStringLiteral("kept"));
    EXPECT_EQ(model().composerSelectionText(), QStringLiteral("kept"));
}

TEST_F(ComposeTest, DiscardRemovesDraftsOfEveryKind) {
    loadMailbox();
    const struct {
        void (DesktopAppModel::*open)();
        const char *status;
        // A new message closed the reader when it opened.
        DesktopMode mode;
    } cases[] = {
        {&DesktopAppModel::openReply, "Reply discarded.", DesktopMode::thread},
        {&DesktopAppModel::openReplyAll, "Reply discarded.", DesktopMode::thread},
        {&DesktopAppModel::openForward, "Forward discarded.", DesktopMode::thread},
        {&DesktopAppModel::newMessage, "Draft discarded.", DesktopMode::inbox},
    };
    // Each pass opens a kind of draft, stores it through an edit and sets a preview, then discards
    // it. The stored draft goes, the preview clears and focus returns to the thread list. The mode
    // depends on whether that kind of draft kept the reader open.
    for (const auto &row : cases) {
        (model().*row.open)();
        model().editComposerDraft(*model().composerDraft());
        ASSERT_EQ(model().drafts().size(), 1);
        model().setSchedulePreview(QStringLiteral("Tomorrow"));
        model().discardComposer();
        EXPECT_TRUE(model().drafts().isEmpty());
        EXPECT_FALSE(model().composerDraft());
        EXPECT_FALSE(model().schedulePreview());
        EXPECT_EQ(model().statusMessage(), QString::fromLatin1(row.status));
        EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
        EXPECT_EQ(model().mode(), row.mode);
    }

    // Nothing open: nothing happens.
    model().setStatusMessage(QStringLiteral("Typed."));
    // With no composer, discard neither changes the status nor removes drafts. The short spin
    // gives any queued drafts request time to reach the gateway before none is asserted.
    model().discardComposer();
    EXPECT_TRUE(model().drafts().isEmpty());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Typed."));
    spinFor(20ms);
    EXPECT_EQ(harness.gateway->requestsTo(QStringLiteral("drafts")).size(), 0);
}

TEST_F(ComposeTest, TheDemoWorkspaceSendsAndSchedulesLocally) {
    loadMailbox();
    model().openReply();
    const Draft draft = *model().composerDraft();
    model().setScheduleInput(QStringLiteral("Tomorrow 9am"));

    // The expected time is parsed from a reference taken just before scheduling, so it matches as
    // long as the model resolves "Tomorrow 9am" to the same instant.
    const QDateTime before = model().now();
    awaitTask(model().scheduleDraft());
    const QString expected = parseRelativeTime(QStringLiteral("Tomorrow 9am"), before);
    ASSERT_TRUE(model().composerDraft());
    EXPECT_EQ(model().composerDraft()->scheduledFor, expected);
    EXPECT_EQ(model().drafts().first().scheduledFor, expected);
    EXPECT_EQ(model().schedulePreview(), formatTimestamp(expected));
    EXPECT_EQ(model().statusMessage(),
              QStringLiteral("Draft scheduled locally for ") + formatTimestamp(expected) + ".");

    // In demo mode sending closes the composer but keeps the draft stored under the same id, and
    // the status explains that nothing was sent.
    awaitTask(model().sendNow());
    EXPECT_FALSE(model().composerDraft());
    ASSERT_EQ(model().drafts().size(), 1);
    EXPECT_EQ(model().drafts().first().id, draft.id);
    EXPECT_EQ(model().statusMessage(),
              QStringLiteral(
                  "Saved draft locally. Configure Supabase + control plane to send live mail."));

    // Nothing open: send does nothing, scheduling says why.
    model().setStatusMessage(QStringLiteral("Quiet."));
    // With no composer, sendNow leaves the status alone, while scheduleDraft replaces it with a
    // reason.
    awaitTask(model().sendNow());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Quiet."));
    awaitTask(model().scheduleDraft());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Open a reply draft before scheduling."));
    // No call in this test reached the control plane, which shows the demo workspace handled both
    // paths on its own.
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
}

TEST_F(ComposeTest, AssistAndCalendarEventsNeedASession) {
    const QString assistText =
        QStringLiteral("Open a reply draft and sign in before using AI assist.");
    const QString calendarText =
        QStringLiteral("Sign in and select a thread before creating a calendar event.");
    // Without accounts, threads or a session, both actions refuse with a status.
    awaitTask(model().runAIAssist());
    EXPECT_EQ(model().statusMessage(), assistText);
    awaitTask(model().createCalendarEvent());
    EXPECT_EQ(model().statusMessage(), calendarText);

    // A draft and a thread, but no session: no local stand-in either.
    loadMailbox();
    model().openReply();
    const Draft draft = *model().composerDraft();
    // Even with a draft open and a thread to use, the missing session stops both actions. The
    // draft is unchanged, and no request or page results.
    awaitTask(model().runAIAssist());
    EXPECT_EQ(model().statusMessage(), assistText);
    EXPECT_EQ(model().composerDraft(), draft);
    awaitTask(model().createCalendarEvent());
    EXPECT_EQ(model().statusMessage(), calendarText);
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
    EXPECT_TRUE(harness.pagesOpened.isEmpty());
}

class SignedOutComposeTest : public ComposeTest {
protected:
    // Builds the same harness in live mode, so the demo workspace's local send and schedule paths
    // are not available.
    SignedOutComposeTest() : ComposeTest(HarnessMode::live) {}
};

TEST_F(SignedOutComposeTest, ALiveBuildWithoutASessionNeitherSendsNorSchedulesLocally) {
    loadMailbox();
    model().openReply();
    const Draft draft = *model().composerDraft();

    // In a live build without a session, sending keeps the composer and its draft unchanged and
    // asks the user to sign in.
    awaitTask(model().sendNow());
    EXPECT_EQ(model().composerDraft(), draft);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("You need to sign in again."));

    model().setStatusMessage({});
    // Scheduling refuses the same way and sets no preview. No request reaches the control plane on
    // either path.
    awaitTask(model().scheduleDraft());
    EXPECT_EQ(model().composerDraft(), draft);
    EXPECT_FALSE(model().schedulePreview());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("You need to sign in again."));
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
}

} // namespace desktop_app_model_compose_test
} // namespace kestrevale::testing
