/*
 * Drives the composer view inside a real window over a signed-in model backed by a fake gateway
 * and control plane. Tests press real keys and clicks, then read both the model's draft and the
 * rows the fake backend stored. ComposerWindow hosts the view and routes keys through the window
 * handle; the fixture adds readers for the stored draft and a wait until every save has landed.
 * The tests cover typing into each field, how the recipient line is reparsed and shown joined, and
 * taking in model rewrites without writing them back. They also cover sending, scheduling, closing
 * and discarding, the header texts, a demo and a UI-test harness, and renders in both color
 * schemes.
 */
#include "app_model/SignedInComposeFixture.h"

#include "design/AppChromePane.h"
#include "design/AppMenuButton.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppText.h"
#include "design/ColorScheme.h"
#include "design/FocusableTextEditor.h"
#include "design/FocusableTextField.h"
#include "model/DisplayFormatting.h"
#include "support/AsyncTestHelpers.h"
#include "support/WidgetRender.h"
#include "workspace/common/PlainButton.h"
#include "workspace/composer/ComposerFieldRow.h"
#include "workspace/composer/ComposerHeaderView.h"
#include "workspace/composer/ComposerView.h"
#include "workspace/composer/ScheduledDraftBanner.h"

#include <QAction>
#include <QJsonArray>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace composer_view_test {

// The composer alone in a plain window over a real model; keys take the window's own road.
class ComposerWindow {
public:
    // A 1 ms retry interval lets a focus request that the coordinator retries land well within the
    // polling of waitUntil.
    explicit ComposerWindow(DesktopAppModel &model) : model_(model) {
        model.focusCoordinator().setRetryInterval(1ms);
    }

    // The window must be active before keys are sent, since keyClick targets the window handle and
    // the key reaches whichever widget holds focus inside it.
    ComposerView &show() {
        composer = new ComposerView(model_, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(composer);
        layout->addStretch();
        window.resize(900, 820);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(waitForWindowActive(&window));
        return *composer;
    }

    // Focus is asked of the model rather than clicked, and the wait ends only when the model
    // reports the target as active, so the keys typed next go to that input.
    void focus(DesktopFocusTarget target) {
        model_.requestFocus(target);
        EXPECT_TRUE(waitUntil([&] { return model_.activeFocusTarget() == target; }));
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    // One key press per character, as a user types them.
    void type(const QString &text) {
        // Text passed here must have a Latin-1 form, since toLatin1 maps other characters to zero;
        // the tests type only ASCII.
        for (const QChar character : text)
            QTest::keyClick(window.windowHandle(), character.toLatin1());
    }

    // Empties the input that has the keyboard.
    void clearFocusedInput() {
        // Select-all then Backspace makes the change arrive through the input as a user edit, not
        // as a programmatic set.
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Backspace);
    }

    // Public so tests can reach the window and view directly. composer stays null until show is
    // called, and the window owns it as a child.
    DesktopAppModel &model_;
    QWidget window;
    ComposerView *composer = nullptr;
};

// Each test gets a fresh ComposerWindow over the fixture's signed-in model; the view itself is
// built only by openReply or ui->show.
class ComposerViewTest : public SignedInComposeFixture {
protected:
    void SetUp() override {
        SignedInComposeFixture::SetUp();
        ui = std::make_unique<ComposerWindow>(model());
    }

    // The reply draft is opened in the model before the view exists, so the view is built showing
    // that draft.
    ComposerView &openReply() {
        model().openReply();
        return ui->show();
    }

    // Looks the stored row up by the id of the model's current composer draft, so a draft must be
    // open when this is called.
    QJsonValue stored(const QString &column) const {
        return storedDraft(harness.model->composerDraft()->id).value(column);
    }

    // Turns the stored JSON array into a list in stored order, so it compares directly with
    // Draft::to.
    QStringList storedRecipients() {
        QStringList recipients;
        for (const QJsonValue &value : stored(QStringLiteral("to_recipients")).toArray())
            recipients.append(value.toString());
        return recipients;
    }

    // Lets every save of the draft, under way or queued behind one, reach the gateway.
    void settleSaves() {
        // The id is read up front because the draft line can disappear. A missing line counts as
        // settled, as does one with no unacknowledged work.
        const QString id = model().composerDraft()->id;
        ASSERT_TRUE(waitUntil([&] {
            const DraftLine *line = model().draftLine(id);
            return !line || !line->hasUnacknowledgedWork();
        }));
    }

    std::unique_ptr<ComposerWindow> ui;
};

TEST_F(ComposerViewTest, TypingInEachFieldUpdatesTheDraftAndSavesTheNewestText) {
    // A slow database: saves overlap the typing and must still end with the newest text.
    harness.gateway->delayTable(QStringLiteral("drafts"), 15ms);
    ComposerView &composer = openReply();
    const Draft opened = *model().composerDraft();
    // The recipient line opens as the draft's list joined by a comma and a space.
    EXPECT_EQ(composer.recipientsText(), opened.to.join(QStringLiteral(", ")));
    EXPECT_EQ(composer.recipientsRow()->textField()->text(), composer.recipientsText());
    EXPECT_EQ(composer.subjectRow()->textField()->text(), opened.subject);
    EXPECT_EQ(composer.bodyEditor()->toPlainText(), opened.plainTextBody);

    ui->focus(DesktopFocusTarget::composerRecipients);
    ui->press(Qt::Key_End);
    // A bare comma is typed; the model's list gains the new address as soon as a nonempty piece
    // follows it.
    ui->type(QStringLiteral(",ada@example.com"));
    const QStringList recipients = opened.to + QStringList{QStringLiteral("ada@example.com")};
    EXPECT_EQ(model().composerDraft()->to, recipients);
    // The bare comma shows as ", " once the next name has begun.
    EXPECT_EQ(composer.recipientsRow()->textField()->text(), recipients.join(u", "));

    ui->focus(DesktopFocusTarget::composerSubject);
    ui->clearFocusedInput();
    ui->type(QStringLiteral("Plan for Q3"));
    EXPECT_EQ(model().composerDraft()->subject, QStringLiteral("Plan for Q3"));
    EXPECT_EQ(composer.header()->subjectText()->text(), QStringLiteral("Plan for Q3"));

    ui->focus(DesktopFocusTarget::composerBody);
    // Ctrl+Home puts the caret at the start of the body, so the typed text and the Return go
    // before the reply's existing text.
    ui->press(Qt::Key_Home, Qt::ControlModifier);
    ui->type(QStringLiteral("Hi & <all>"));
    ui->press(Qt::Key_Return);
    const QString body = QStringLiteral("Hi & <all>\n") + opened.plainTextBody;
    EXPECT_EQ(model().composerDraft()->plainTextBody, body);
    // The HTML body is derived from the plain text on every edit, and the drafts list holds the
    // same draft value.
    EXPECT_EQ(model().composerDraft()->htmlBody, ComposerView::htmlBody(body));
    EXPECT_EQ(model().drafts().first(), *model().composerDraft());

    settleSaves();
    // Checked only after settleSaves, because with the delayed table a stored row could still hold
    // an older text.
    EXPECT_EQ(storedRecipients(), recipients);
    EXPECT_EQ(stored(QStringLiteral("subject")).toString(), QStringLiteral("Plan for Q3"));
    EXPECT_EQ(stored(QStringLiteral("plain_text_body")).toString(), body);
    EXPECT_EQ(stored(QStringLiteral("html_body")).toString(), ComposerView::htmlBody(body));
}

// Typing a comma and spaces adds only empty pieces, so the parsed list is unchanged. Neither the
// draft nor the backend is written, and the field keeps the text as typed.
TEST_F(ComposerViewTest, EditsThatLeaveTheParsedListAloneWriteNothing) {
    ComposerView &composer = openReply();
    ui->focus(DesktopFocusTarget::composerRecipients);
    ui->press(Qt::Key_End);
    settleSaves();
    const Draft before = *model().composerDraft();
    // Counts POST requests to the drafts table once saves have settled; any new write would raise
    // it.
    const qsizetype writes = draftWrites("POST");

    ui->type(QStringLiteral(",  "));
    // Gives a save that the typing might start time to reach the gateway before the count is
    // compared.
    spinFor(50ms);
    EXPECT_EQ(*model().composerDraft(), before);
    EXPECT_EQ(draftWrites("POST"), writes);
    EXPECT_EQ(composer.recipientsRow()->textField()->text(),
              before.to.join(u", ") + QStringLiteral(",  "));

    // Emptied and typed again with a bare comma: shown joined as soon as the second name starts.
    ui->clearFocusedInput();
    // After select-all and Backspace the field is empty, and an empty line parses to an empty
    // list.
    EXPECT_TRUE(model().composerDraft()->to.isEmpty());
    ui->type(QStringLiteral("ada,"));
    EXPECT_EQ(composer.recipientsRow()->textField()->text(), QStringLiteral("ada,"));
    ui->type(QStringLiteral("b"));
    EXPECT_EQ(composer.recipientsRow()->textField()->text(), QStringLiteral("ada, b"));
    EXPECT_EQ(model().composerDraft()->to,
              (QStringList{QStringLiteral("ada"), QStringLiteral("b")}));
    // The caret stays where typing goes on.
    ui->type(QStringLiteral("ob"));
    // If reformatting the field had moved the caret, these letters would land elsewhere; instead
    // they extend the second piece to three letters.
    EXPECT_EQ(model().composerDraft()->to,
              (QStringList{QStringLiteral("ada"), QStringLiteral("bob")}));
}

// Only the body changes in the model while the recipient field holds an unfinished line ending in
// a comma and a space. The field keeps that text rather than being reset to the joined list, which
// would drop the trailing separator.
TEST_F(ComposerViewTest, AChangeToTheBodyLeavesTheRecipientsAsTyped) {
    ComposerView &composer = openReply();
    ui->focus(DesktopFocusTarget::composerRecipients);
    ui->press(Qt::Key_End);
    ui->type(QStringLiteral(", "));
    const QString typed = composer.recipientsRow()->textField()->text();

    // A rewrite's answer lands while the user is in the middle of the next address.
    Draft patched = *model().composerDraft();
    patched.plainTextBody = QStringLiteral("Shorter.");
    patched.htmlBody = QStringLiteral("<p>Shorter.</p>");
    model().editComposerDraft(patched);

    EXPECT_EQ(composer.recipientsRow()->textField()->text(), typed);
    ui->type(QStringLiteral("bo"));
    // The typed letters start a new last piece, which shows that both the caret and the trailing
    // separator survived the update.
    EXPECT_EQ(model().composerDraft()->to.constLast(), QStringLiteral("bo"));
}

// The subject is stored verbatim, with no trimming. Only an empty subject gets the Untitled draft
// placeholder in the header; a single space is shown as it is.
TEST_F(ComposerViewTest, SubjectIsKeptAsTyped) {
    ComposerView &composer = openReply();
    ui->focus(DesktopFocusTarget::composerSubject);
    ui->clearFocusedInput();
    EXPECT_EQ(model().composerDraft()->subject, QString());
    EXPECT_EQ(composer.header()->subjectText()->text(), QStringLiteral("Untitled draft"));
    ui->type(QStringLiteral(" "));
    EXPECT_EQ(composer.header()->subjectText()->text(), QStringLiteral(" "));
    ui->type(QStringLiteral(" Plan  "));
    EXPECT_EQ(model().composerDraft()->subject, QStringLiteral("  Plan  "));
    settleSaves();
    EXPECT_EQ(stored(QStringLiteral("subject")).toString(), QStringLiteral("  Plan  "));
}

// Showing the view parses the draft's recipients again. If the result differs, the draft is
// rewritten and saved once; if not, nothing is written.
TEST_F(ComposerViewTest, ADraftShownIsRewrittenIntoParsedRecipientsOnlyWhenItIsNot) {
    model().openReply();
    settleSaves();
    qsizetype writes = draftWrites("POST");
    // Already parsed: showing it writes nothing.
    {
        // Scoped so this first window and its view are destroyed before the second view is shown.
        ComposerWindow first(model());
        first.show();
        spinFor(30ms);
        EXPECT_EQ(draftWrites("POST"), writes);
    }

    Draft draft = *model().composerDraft();
    // A padded entry, an empty entry and an entry holding a comma. Parsing gives three trimmed
    // pieces: the empty one is dropped and the comma one is split in two.
    draft.to = {QStringLiteral(" ada "), QString(), QStringLiteral("b,c")};
    model().setComposerDraft(draft);
    settleSaves();
    writes = draftWrites("POST");
    ComposerView &composer = ui->show();
    const QStringList parsed{QStringLiteral("ada"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(model().composerDraft()->to, parsed);
    EXPECT_EQ(composer.recipientsRow()->textField()->text(), QStringLiteral("ada, b, c"));
    settleSaves();
    EXPECT_EQ(storedRecipients(), parsed);
    // Exactly one more POST: the normalised list is saved once.
    EXPECT_EQ(draftWrites("POST"), writes + 1);
}

// X is inserted between the two typed letters, so any update the model sends back for that edit
// must leave the caret where it is.
TEST_F(ComposerViewTest, ModelChangesReachTheFieldsWithoutMovingTheCaret) {
    ComposerView &composer = openReply();
    ui->focus(DesktopFocusTarget::composerBody);
    FocusableTextEditor *body = composer.bodyEditor();
    ui->press(Qt::Key_Home, Qt::ControlModifier);
    ui->type(QStringLiteral("ab"));
    ui->press(Qt::Key_Left);
    ui->type(QStringLiteral("X"));
    EXPECT_TRUE(model().composerDraft()->plainTextBody.startsWith(QStringLiteral("aXb")));
    // Position 2 is just after X in aXb, where the caret stays once the model has taken the edit
    // in.
    EXPECT_EQ(body->textCursor().position(), 2);

    // A rewrite from the model (an applied AI patch) replaces every text.
    Draft patched = *model().composerDraft();
    patched.to = {QStringLiteral("zoe@example.com")};
    patched.subject = QStringLiteral("Rewritten");
    patched.plainTextBody = QStringLiteral("Shorter.");
    patched.htmlBody = QStringLiteral("<p>Shorter.</p>");
    // editComposerDraft replaces the recipients, subject and body at once, and each input then
    // shows the new text.
    model().editComposerDraft(patched);
    EXPECT_EQ(composer.recipientsRow()->textField()->text(), QStringLiteral("zoe@example.com"));
    EXPECT_EQ(composer.subjectRow()->textField()->text(), QStringLiteral("Rewritten"));
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Shorter."));
    // Taking the patch in wrote nothing back.
    EXPECT_EQ(*model().composerDraft(), patched);
}

// The body editor sets its minimum height from its content, so sixty lines push it at least sixty
// line heights high. The composer's own minimum size hint grows once the enclosing layouts
// recompute.
TEST_F(ComposerViewTest, TheBodyGrowsWithItsText) {
    ComposerView &composer = openReply();
    const int empty = composer.minimumSizeHint().height();
    // Even a short body leaves the editor's container at least bodyMinimumHeight tall.
    EXPECT_GE(composer.bodyEditor()->parentWidget()->height(), ComposerView::bodyMinimumHeight);

    Draft longer = *model().composerDraft();
    longer.plainTextBody = QStringLiteral("line\n").repeated(60);
    longer.htmlBody = ComposerView::htmlBody(longer.plainTextBody);
    model().editComposerDraft(longer);
    const int lineHeight = composer.bodyEditor()->fontMetrics().lineSpacing();
    EXPECT_GE(composer.bodyEditor()->minimumHeight(), 60 * lineHeight);
    // The layouts around it take the new height up level by level.
    EXPECT_TRUE(waitUntil([&] {
        // The outer hint only has to exceed the empty height by 40 line heights, a looser bound
        // than the editor's 60.
        return composer.minimumSizeHint().height() > empty + 40 * lineHeight;
    })) << composer.minimumSizeHint().height()
        << " " << empty;
}

// A body selection is set through the model. Typing in the body clears it, and moving focus to the
// recipients clears it, but moving focus to the subject keeps it.
TEST_F(ComposerViewTest, TypingInTheBodyOrLeavingItClearsTheSelection) {
    ComposerView &composer = openReply();
    ui->focus(DesktopFocusTarget::composerBody);
    // Records a selection from 1 to 4 with its text, ell, directly in the model rather than by
    // dragging in the editor.
    auto select = [&] { model().updateComposerDraft(1, 4, QStringLiteral("ell")); };
    auto selectionCleared = [&] {
        // Cleared means an empty selection text and both offsets unset.
        return model().composerSelectionText().isEmpty() &&
               !model().composerDraft()->selectionStart && !model().composerDraft()->selectionEnd;
    };

    select();
    ui->type(QStringLiteral("x"));
    EXPECT_TRUE(selectionCleared());

    select();
    ui->focus(DesktopFocusTarget::composerRecipients);
    EXPECT_TRUE(selectionCleared());

    select();
    ui->focus(DesktopFocusTarget::composerSubject);
    EXPECT_FALSE(selectionCleared());
    EXPECT_EQ(model().composerSelectionText(), QStringLiteral("ell"));
    (void)composer;
}

// Only the row holding focus reports isFocused; when the body holds focus, neither row does.
TEST_F(ComposerViewTest, TheFocusedRowCarriesTheAccentRule) {
    ComposerView &composer = openReply();
    ui->focus(DesktopFocusTarget::composerRecipients);
    EXPECT_TRUE(composer.recipientsRow()->isFocused());
    EXPECT_FALSE(composer.subjectRow()->isFocused());
    ui->focus(DesktopFocusTarget::composerSubject);
    EXPECT_FALSE(composer.recipientsRow()->isFocused());
    EXPECT_TRUE(composer.subjectRow()->isFocused());
    ui->focus(DesktopFocusTarget::composerBody);
    EXPECT_FALSE(composer.recipientsRow()->isFocused());
    EXPECT_FALSE(composer.subjectRow()->isFocused());

    // Both labels take one column, so the two inputs start at the same place.
    const auto inputLeft = [&](ComposerFieldRow *row) {
        return row->textField()->mapTo(&ui->window, QPoint()).x();
    };
    // labelWidth fixes the title width, so both text fields begin at the same x in window
    // coordinates.
    EXPECT_EQ(inputLeft(composer.recipientsRow()), inputLeft(composer.subjectRow()));
    EXPECT_EQ(composer.recipientsRow()->titleText()->width(), ComposerFieldRow::labelWidth);
}

// With a 40 ms delay on drafts, Send is clicked while the save of the typed text is still under
// way. The fake send handler reads the stored body at the moment it is called, which shows the
// save landed first.
TEST_F(ComposerViewTest, SendWaitsForThePendingSaveAndSendsOnce) {
    harness.gateway->delayTable(QStringLiteral("drafts"), 40ms);
    ComposerView &composer = openReply();
    const QString id = model().composerDraft()->id;
    ui->focus(DesktopFocusTarget::composerBody);
    ui->type(QStringLiteral("Sending this"));
    const QString newest = model().composerDraft()->plainTextBody;

    QStringList heldAtSend;
    harness.controlPlane.on("POST", sendPath(), [&](const FakeHttpRequest &) {
        heldAtSend.append(storedDraft(id).value(QStringLiteral("plain_text_body")).toString());
        return FakeHttpReply::json(200, R"({"ok":true,"result":{"id":"sent-1","threadId":"t1"}})");
    });
    QTest::mouseClick(composer.header()->sendButton(), Qt::LeftButton);
    // A second click while the save is pending must not start a second send; only one request
    // reaches the send path.
    QTest::mouseClick(composer.header()->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage() == QStringLiteral("Draft sent through the control plane.");
    }));
    // Waits past the draft delay, so a late second send would still show in the request count.
    spinFor(100ms);
    EXPECT_EQ(heldAtSend, QStringList{newest});
    EXPECT_EQ(harness.controlPlane.requestsTo(sendPath()).size(), 1);
    // A successful send closes the composer, leaving no composer draft.
    EXPECT_FALSE(model().composerDraft());
}

// Setting scheduledFor shows the banner with the formatted time. Send now in the banner only
// clears the schedule, locally and in storage, and keeps the draft open.
TEST_F(ComposerViewTest, SendNowInsteadDropsTheScheduleAndSendsNothing) {
    ComposerView &composer = openReply();
    EXPECT_TRUE(composer.banner()->isHidden());

    const QString time = QStringLiteral("2026-12-15T09:00:00Z");
    Draft scheduled = *model().composerDraft();
    scheduled.scheduledFor = time;
    model().editComposerDraft(scheduled);
    EXPECT_FALSE(composer.banner()->isHidden());
    EXPECT_EQ(composer.banner()->messageText()->text(),
              QStringLiteral("Sends ") + formatTimestamp(time) + QLatin1Char('.'));
    settleSaves();
    EXPECT_EQ(stored(QStringLiteral("scheduled_for")).toString(), time);

    QTest::mouseClick(composer.banner()->sendNowButton(), Qt::LeftButton);
    EXPECT_TRUE(composer.banner()->isHidden());
    EXPECT_FALSE(model().composerDraft()->scheduledFor);
    EXPECT_EQ(model().drafts().first(), *model().composerDraft());
    settleSaves();
    const QJsonValue column = stored(QStringLiteral("scheduled_for"));
    // A cleared schedule may be stored as null or left out of the row; both count as no schedule.
    EXPECT_TRUE(column.isNull() || column.isUndefined()) << column.toString().toStdString();
    // Nothing sent, nothing called off on the control plane.
    EXPECT_TRUE(harness.controlPlane.requestsTo(sendPath()).isEmpty());
    EXPECT_TRUE(
        harness.controlPlane.requestsTo(QStringLiteral("/api/actions/cancel-scheduled-action"))
            .isEmpty());
}

// Each pass opens a new reply in a fresh window, types into one input and presses Escape. The
// draft leaves the composer, stays first and unchanged in the drafts list, and its last text still
// reaches storage.
TEST_F(ComposerViewTest, EscapeInAnyInputClosesTheComposerAndKeepsTheDraft) {
    for (const DesktopFocusTarget target :
         {DesktopFocusTarget::composerSubject, DesktopFocusTarget::composerRecipients,
          DesktopFocusTarget::composerBody}) {
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        ComposerWindow window(model());
        ComposerView &composer = window.show();
        window.focus(target);
        window.type(QStringLiteral("kept"));
        const Draft edited = *model().composerDraft();

        window.press(Qt::Key_Escape);
        // The model drops the composer draft at once; the stream names the focus target of a
        // failing pass.
        EXPECT_FALSE(model().composerDraft()) << rawValue(target).toStdString();
        // Holding the keyboard, it goes on the next turn.
        EXPECT_TRUE(waitUntil([&] { return composer.pane()->isHidden(); }));
        ASSERT_FALSE(model().drafts().isEmpty());
        EXPECT_EQ(model().drafts().first(), edited);
        // Closing must not lose the pending save of the typed text, so storage is polled until the
        // row holds it.
        ASSERT_TRUE(waitUntil([&] {
            return storedDraft(edited.id).value(QStringLiteral("plain_text_body")).toString() ==
                   edited.plainTextBody;
        }));
    }
}

// Uses a new message rather than a reply. Once its save lands, Discard removes it from the model's
// list and from the stored table.
TEST_F(ComposerViewTest, DiscardInTheMoreMenuDeletesTheDraftHereAndOnTheBackend) {
    model().newMessage();
    ComposerView &composer = ui->show();
    ui->focus(DesktopFocusTarget::composerBody);
    ui->type(QStringLiteral("Throw this away"));
    const QString id = model().composerDraft()->id;
    settleSaves();
    ASSERT_FALSE(storedDraft(id).isEmpty());

    composer.header()->discardAction()->trigger();
    EXPECT_FALSE(model().composerDraft());
    EXPECT_TRUE(waitUntil([&] { return composer.pane()->isHidden(); }));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Draft discarded."));
    EXPECT_TRUE(std::none_of(model().drafts().cbegin(), model().drafts().cend(),
                             [&](const Draft &draft) { return draft.id == id; }));
    // The backend delete is asynchronous, so storage is polled until the row is gone.
    EXPECT_TRUE(waitUntil([&] { return storedDraft(id).isEmpty(); }));
}

// Static helpers first: the kind label for each mode, the subject title with its placeholder only
// for empty text, and the banner message. Then the live header: the kind label is shown in
// capitals, and the sending line wraps the account's name in isolation marks.
TEST_F(ComposerViewTest, HeaderNamesTheDraftAndItsAccount) {
    EXPECT_EQ(ComposerHeaderView::kindLabel(DraftMode::reply), QStringLiteral("Reply Draft"));
    EXPECT_EQ(ComposerHeaderView::kindLabel(DraftMode::forward), QStringLiteral("Forward Draft"));
    EXPECT_EQ(ComposerHeaderView::kindLabel(DraftMode::compose), QStringLiteral("New Message"));
    EXPECT_EQ(ComposerHeaderView::subjectTitle(QString()), QStringLiteral("Untitled draft"));
    EXPECT_EQ(ComposerHeaderView::subjectTitle(QStringLiteral(" ")), QStringLiteral(" "));
    EXPECT_EQ(ScheduledDraftBanner::message(QStringLiteral("next week")),
              QStringLiteral("Sends next week."));

    ComposerView &composer = openReply();
    ComposerHeaderView *header = composer.header();
    EXPECT_EQ(header->kindText()->displayText(), QStringLiteral("REPLY DRAFT"));
    EXPECT_EQ(header->sendingText()->text(),
              QStringLiteral("Sending from ") +
                  isolatedName(model().accountDisplayName(QStringLiteral("acc-1"))) +
                  QLatin1Char('.'));

    // An account id with no matching account falls back to the name Mailbox.
    Draft elsewhere = *model().composerDraft();
    elsewhere.linkedAccountID = QStringLiteral("gone");
    model().setComposerDraft(elsewhere);
    EXPECT_EQ(header->sendingText()->text(), QStringLiteral("Sending from \u2068Mailbox\u2069."));

    // Once an account with that id appears, the header picks its name up without the draft
    // changing.
    QList<LinkedAccount> accounts = model().accounts();
    accounts.first().id = QStringLiteral("gone");
    accounts.first().displayName = QStringLiteral("Work");
    model().setAccounts(accounts);
    EXPECT_EQ(header->sendingText()->text(), QStringLiteral("Sending from \u2068Work\u2069."));

    EXPECT_EQ(header->moreButton()->accessibleName(), QStringLiteral("More"));
    EXPECT_EQ(header->sendButton()->accessibleName(), QStringLiteral("Send"));
    QStringList items;
    for (const QAction *action : header->moreButton()->menu()->actions())
        items.append(action->text());
    // The empty text stands for the separator that sits before the discard item.
    EXPECT_EQ(items, (QStringList{QStringLiteral("Send later"), QStringLiteral("AI rewrite"),
                                  QStringLiteral("Calendar"), QString(),
                                  QStringLiteral("Discard draft")}));
    const QList<QAction *> actions = header->moreButton()->menu()->actions();
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(actions.last(), header->discardAction());
    // Fixed object names are checked so that lookups by name keep finding these widgets.
    EXPECT_EQ(composer.pane()->objectName(), QStringLiteral("composer.root"));
    EXPECT_EQ(composer.recipientsRow()->textField()->objectName(),
              QStringLiteral("composer.recipients"));
    EXPECT_EQ(composer.subjectRow()->textField()->objectName(), QStringLiteral("composer.subject"));
    EXPECT_EQ(composer.bodyEditor()->objectName(), QStringLiteral("composer.body"));
}

// Without a session: the model keeps every edit and nothing goes to the backend.
class DemoComposerTest : public ::testing::Test {
protected:
    // The harness mode is a constructor argument, so a subclass can run the same setup in another
    // mode.
    explicit DemoComposerTest(HarnessMode mode = HarnessMode::demo) : harness(mode) {}

    void SetUp() override {
        // Bootstrap must finish before the window is built, and the demo data must include at
        // least one account.
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_FALSE(model().accounts().isEmpty());
        ui = std::make_unique<ComposerWindow>(model());
    }

    DesktopAppModel &model() { return *harness.model; }

    AppModelHarness harness;
    std::unique_ptr<ComposerWindow> ui;
};

// Without a session, edits update the model and the drafts list, but no drafts request is made.
// Each More action and Send report through the status line instead of reaching the control plane.
TEST_F(DemoComposerTest, EditsStayLocalAndTheActionsReportThroughTheStatusLine) {
    model().newMessage();
    ComposerView &composer = ui->show();
    EXPECT_EQ(composer.header()->kindText()->displayText(), QStringLiteral("NEW MESSAGE"));
    EXPECT_EQ(composer.header()->subjectText()->text(), QStringLiteral("Untitled draft"));
    // A new message moves focus to the recipients by itself, so typing starts without a focus
    // request.
    ASSERT_TRUE(waitUntil(
        [&] { return model().activeFocusTarget() == DesktopFocusTarget::composerRecipients; }));
    ui->type(QStringLiteral("ada@example.com"));
    ui->focus(DesktopFocusTarget::composerSubject);
    ui->type(QStringLiteral("Hello"));
    ui->focus(DesktopFocusTarget::composerBody);
    ui->type(QStringLiteral("Body"));

    const Draft draft = *model().composerDraft();
    EXPECT_EQ(draft.to, QStringList{QStringLiteral("ada@example.com")});
    EXPECT_EQ(draft.subject, QStringLiteral("Hello"));
    EXPECT_EQ(draft.htmlBody, QStringLiteral("<p>Body</p>"));
    EXPECT_EQ(model().drafts().first(), draft);
    spinFor(30ms);
    // After the wait, the gateway still holds no request to drafts.
    EXPECT_TRUE(harness.gateway->requestsTo(QStringLiteral("drafts")).isEmpty());

    composer.header()->sendLaterAction()->trigger();
    EXPECT_EQ(model().actionPromptKind(), ActionPromptKind::sendLater);
    // Send later opens the prompt with the model's schedule input as its query.
    EXPECT_EQ(model().actionPromptQuery(), model().scheduleInput());
    model().closeActionPrompt(false);

    composer.header()->aiRewriteAction()->trigger();
    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage() ==
               QStringLiteral("Open a reply draft and sign in before using AI assist.");
    }));
    composer.header()->calendarAction()->trigger();
    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage() ==
               QStringLiteral("Sign in and select a thread before creating a calendar event.");
    }));
    QTest::mouseClick(composer.header()->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model().composerDraft(); }));
    // In demo mode, Send saves the draft locally and closes the composer; the send-now path gets
    // no request.
    EXPECT_TRUE(model().statusMessage().startsWith(QStringLiteral("Saved draft locally.")));
    EXPECT_TRUE(harness.controlPlane.requestsTo(QStringLiteral("/api/actions/send-now")).isEmpty());
}

// The same setup run in the UI-test mode, where the model records automation events.
class UITestComposerTest : public DemoComposerTest {
protected:
    UITestComposerTest() : DemoComposerTest(HarnessMode::uiTest) {}
};

// Each body edit logs an event carrying the body length after that edit.
TEST_F(UITestComposerTest, BodyEditsAreRecordedWithTheirLength) {
    model().newMessage();
    ComposerView &composer = ui->show();
    ui->focus(DesktopFocusTarget::composerBody);
    ui->type(QStringLiteral("a"));
    ui->type(QStringLiteral("b"));
    const QStringList &events = model().automationRecentEventsBuffer();
    EXPECT_TRUE(events.contains(QStringLiteral("view:composerBody:length=1")));
    EXPECT_TRUE(events.contains(QStringLiteral("view:composerBody:length=2")));

    // Characters as the user sees them: an accent typed as its own code point adds none.
    composer.bodyEditor()->setPlainText(QStringLiteral("abe\u0301"));
    EXPECT_EQ(model().automationRecentEventsBuffer().last(),
              QStringLiteral("view:composerBody:length=3"));
}

// Renders for a reviewer: a scheduled reply and a blank new message, in both appearances.
class ComposerRenderTest : public ComposerViewTest {
protected:
    // For each scheme, sets it on the window, resolves the workbench canvas color, renders the
    // window at 900 by 760 on that canvas, and saves the image with a -light or -dark suffix. When
    // the recipients row has focus, it also checks that the row's rule area holds the accent at
    // 38% opacity blended over the canvas, within a tolerance of 24.
    void render(const QString &name) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            setPreferredColorScheme(&ui->window, scheme);
            const QColor canvas = AppPalette::workbench().resolve(scheme);
            const QImage image = renderWidget(ui->window, QSize(900, 760), canvas);
            saveRender(image, name + (scheme == ColorScheme::dark ? QStringLiteral("-dark")
                                                                  : QStringLiteral("-light")));
            // The focused row's accent rule is drawn.
            const ComposerFieldRow *row = ui->composer->recipientsRow();
            const QRect rule(row->rule()->mapTo(&ui->window, QPoint()), row->rule()->size());
            // In the reply render the body holds focus, so only the new-message render checks the
            // rule.
            if (row->isFocused()) {
                EXPECT_TRUE(
                    containsColor(image, rule,
                                  over(DynamicColor{AppPalette::accent(), AppPalette::accent()}
                                           .withOpacity(0.38)
                                           .resolve(scheme),
                                       canvas),
                                  24))
                    << name.toStdString();
            }
        }
    }
};

// The reply gets a schedule, so the banner shows, and a body with characters that need escaping.
// After it is closed, a new message is shown in the same view, which picks up the new draft.
TEST_F(ComposerRenderTest, ReplyAndNewMessageInBothAppearances) {
    model().openReply();
    Draft reply = *model().composerDraft();
    reply.scheduledFor = QStringLiteral("2026-12-15T09:00:00Z");
    reply.plainTextBody = QStringLiteral("Thanks, Grace: Thursday works.\n\nI'll bring the "
                                         "numbers & the <draft> plan.\n\n") +
                          reply.plainTextBody;
    reply.htmlBody = ComposerView::htmlBody(reply.plainTextBody);
    model().editComposerDraft(reply);
    ui->show();
    ui->focus(DesktopFocusTarget::composerBody);
    render(QStringLiteral("composer-reply"));

    model().closeComposer();
    model().newMessage();
    ui->focus(DesktopFocusTarget::composerRecipients);
    render(QStringLiteral("composer-new-message"));

    // The More menu, with discard set apart at its end.
    QMenu *menu = ui->composer->header()->moreButton()->menu();
    // The menu is never opened, so it is polished and sized by hand before being rendered at its
    // size hint.
    menu->ensurePolished();
    menu->adjustSize();
    saveRender(renderWidget(*menu, menu->sizeHint(), menu->palette().color(QPalette::Window)),
               QStringLiteral("composer-more-menu"));
}

} // namespace composer_view_test
} // namespace kestrevale::testing
