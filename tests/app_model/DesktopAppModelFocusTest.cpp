/*
 * Checks how the desktop app model routes Escape, hands focus back when overlays close, passes
 * focus requests through its coordinator, and fills the automation probes that UI tests read.
 * FocusTest builds a harness in UI-test mode and bootstraps its model before each test body, so
 * every test starts from the loaded sample mailbox with one thread selected. The tests drive the
 * model only through its public setters and handlers, then read back mode, focused zone, the
 * coordinator's pending target and the recent-events buffer. DemoFocusTest reruns the fixture in
 * demo mode, where nothing is recorded and the probes read none. MailboxProbeTest builds its own
 * harness for each row so it can compare harness modes.
 */
#include "app_model/AppModelHarness.h"

#include "design/WindowFocusCoordinator.h"
#include "model/SampleMailboxData.h"

#include <QLineEdit>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_focus_test {

// A UI-test model on its scenario, as the UI tests drive it.
class FocusTest : public ::testing::Test {
protected:
    // The mode is fixed when the harness is built, so a subclass that needs another mode passes it
    // here, as DemoFocusTest does.
    explicit FocusTest(HarnessMode mode = HarnessMode::uiTest) : harness(mode) {}

    // bootstrap returns a task, and awaitTask blocks until it ends, so each body sees a model that
    // has finished loading; MailboxProbeTest asserts that sign-in is resolved by then in every
    // mode.
    void SetUp() override { awaitTask(harness.makeModel().bootstrap()); }

    DesktopAppModel &model() { return *harness.model; }

    AppModelHarness harness;
};

// Stacks six surfaces, innermost last: the rail, the open thread, the reply composer, the palette,
// the snooze prompt, and later the search field; each Escape is expected to close exactly the
// innermost one.
TEST_F(FocusTest, EscapeClosesTheInnermostSurfaceOnEachPress) {
    // The reply is tied to the sample mailbox's first thread, which is the one the open thread
    // shows.
    const Draft reply{.id = QStringLiteral("reply-1"),
                      .threadID = uiTestMailboxData().threads.first().id,
                      .mode = DraftMode::reply};
    model().setDrafts({reply});
    model().revealMailboxRail();
    model().openSelectedThread();
    model().setComposerDraft(reply);
    model().setCommandPaletteOpen(true);
    model().setActionPromptKind(ActionPromptKind::snooze);
    model().setActionPromptQuery(QStringLiteral("tomorrow"));
    // mode is read only after updateDerivedModeState recomputes it from the surfaces just set; the
    // prompt is innermost, so it wins over palette and composer.
    model().updateDerivedModeState();
    ASSERT_EQ(model().mode(), DesktopMode::actionPrompt);

    // The first press clears both the prompt's kind and its typed query, which leaves the palette
    // on top, so mode falls back to command.
    model().handleEscape();
    EXPECT_FALSE(model().actionPromptKind());
    EXPECT_TRUE(model().actionPromptQuery().isEmpty());
    EXPECT_TRUE(model().commandPaletteOpen());
    EXPECT_EQ(model().mode(), DesktopMode::command);

    model().handleEscape();
    EXPECT_FALSE(model().commandPaletteOpen());
    EXPECT_TRUE(model().composerDraft());
    EXPECT_EQ(model().mode(), DesktopMode::composer);

    // A reply survives Escape: it stays among the drafts, only the composer closes.
    model().handleEscape();
    EXPECT_FALSE(model().composerDraft());
    EXPECT_EQ(model().drafts(), QList<Draft>{reply});
    EXPECT_TRUE(model().openThreadID());
    EXPECT_EQ(model().mode(), DesktopMode::thread);

    // The fourth press closes the reader and reports it in the status line, but leaves the
    // expanded rail for the next press.
    model().handleEscape();
    EXPECT_FALSE(model().openThreadID());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Returned to inbox."));
    EXPECT_TRUE(model().navRailExpanded());

    model().handleEscape();
    EXPECT_FALSE(model().navRailExpanded());

    // With every other surface closed, the sixth press only moves the keyboard out of the search
    // field and back to the thread list.
    model().setFocusedZone(FocusedZone::searchField);
    model().handleEscape();
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
    EXPECT_EQ(model().mode(), DesktopMode::inbox);

    // The buffer also holds other events, such as the revealMailboxRail route, so only the escape
    // entries are counted: one for each of the six presses.
    QStringList escapes;
    for (const QString &event : model().automationRecentEventsBuffer()) {
        if (event == u"model:escape")
            escapes.append(event);
    }
    EXPECT_EQ(escapes.size(), 6);
    EXPECT_EQ(model().automationLastKeyRouteState(), QStringLiteral("model:escape"));
}

TEST_F(FocusTest, OverlaysGiveFocusBackToWhereItWas) {
    model().handleFocusChange(DesktopFocusTarget::searchField);
    // Records the search field, where focus currently is, as the place an overlay closing with
    // hand-back returns to.
    model().rememberOverlayReturnFocus();
    model().setActionPromptKind(ActionPromptKind::goToLabel);
    model().requestFocus(DesktopFocusTarget::actionPromptInput);
    EXPECT_EQ(model().focusedZone(), FocusedZone::actionPrompt);

    // Closing without hand-back keeps the return target for the next close.
    model().closeActionPrompt(false);
    EXPECT_EQ(model().focusedZone(), FocusedZone::actionPrompt);
    EXPECT_EQ(model().overlayReturnFocusZone(), DesktopFocusTarget::searchField);

    model().setCommandPaletteOpen(true);
    model().setCommandQuery(QStringLiteral("arch"));
    // Closing with true clears the query, moves the zone to the remembered search field, and
    // consumes the remembered target, as the next checks show.
    model().closeCommandPalette(true);
    EXPECT_FALSE(model().commandPaletteOpen());
    EXPECT_TRUE(model().commandQuery().isEmpty());
    EXPECT_EQ(model().focusedZone(), FocusedZone::searchField);
    // The zone moves at once, but the widget focus is only pending in the coordinator until an
    // input reports it.
    EXPECT_EQ(model().focusCoordinator().pendingTarget(), DesktopFocusTarget::searchField);
    EXPECT_FALSE(model().overlayReturnFocusZone());

    // With nothing focused and nothing remembered: the composer's body while a draft is open.
    model().handleFocusChange(std::nullopt);
    model().setComposerDraft(Draft{.id = QStringLiteral("new")});
    EXPECT_EQ(model().defaultFocusTarget(), DesktopFocusTarget::composerBody);
    model().rememberOverlayReturnFocus();
    EXPECT_EQ(model().overlayReturnFocusZone(), DesktopFocusTarget::composerBody);
    // With the draft open, a hand-back close lands in the composer body that was just remembered.
    model().closeActionPrompt(true);
    EXPECT_EQ(model().focusedZone(), FocusedZone::composerBody);
    model().setComposerDraft(std::nullopt);
    // That close consumed the remembered target and the draft is gone, so the default is the
    // thread list.
    model().closeActionPrompt(true);
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
}

TEST_F(FocusTest, AnOverlayThatTakesAnothersPlaceNeverReturnsIntoIt) {
    // The palette runs a prompt command: it closes with hand-back while its field still has the
    // focus, and the prompt returns to where the palette was sending it.
    model().handleFocusChange(DesktopFocusTarget::searchField);
    model().rememberOverlayReturnFocus();
    model().handleFocusChange(DesktopFocusTarget::commandPaletteQuery);
    // The palette's field still holds the reported focus when it closes, because no
    // handleFocusChange follows the close.
    model().closeCommandPalette(true);
    // Remembering now must not record the palette's own field; the target the palette was sending
    // focus to, the search field, is taken instead.
    model().rememberOverlayReturnFocus();
    EXPECT_EQ(model().overlayReturnFocusZone(), DesktopFocusTarget::searchField);

    // The palette opens over a prompt: it returns to where the prompt would have.
    model().handleFocusChange(DesktopFocusTarget::actionPromptInput);
    // An overlay opening over the prompt inherits the prompt's return place instead of returning
    // into the prompt.
    model().rememberOverlayReturnFocus();
    EXPECT_EQ(model().overlayReturnFocusZone(), DesktopFocusTarget::searchField);
    model().restoreOverlayReturnFocus();
    EXPECT_EQ(model().focusedZone(), FocusedZone::searchField);

    // Nothing remembered: the default place.
    model().handleFocusChange(DesktopFocusTarget::actionPromptInput);
    // Both the reported focus and the pending request now sit on the prompt's field, and nothing
    // is remembered after the restore, so neither is taken and the default thread list is used.
    model().requestFocus(DesktopFocusTarget::actionPromptInput);
    model().rememberOverlayReturnFocus();
    EXPECT_EQ(model().overlayReturnFocusZone(), DesktopFocusTarget::threadList);
}

TEST_F(FocusTest, TheProbesReadTheModel) {
    // Loaded, one thread selected.
    EXPECT_EQ(model().automationMailboxState(), QStringLiteral("ready"));
    // After bootstrap no input has reported focus, so the focus probe reads none.
    EXPECT_EQ(model().automationFocusState(), QStringLiteral("none"));
    EXPECT_EQ(model().automationOverlayState(), QStringLiteral("none"));
    EXPECT_EQ(model().automationCommandQuery(), QStringLiteral("none"));

    // Threads shown and none selected: the selection is not reconciled yet.
    const QString selected = *model().selectedThreadID();
    model().setSelectedThreadID(std::nullopt);
    EXPECT_EQ(model().automationMailboxState(), QStringLiteral("loading"));
    model().setSelectedThreadID(selected);
    EXPECT_EQ(model().automationMailboxState(), QStringLiteral("ready"));
    // Even with a selection, sign-in that is not resolved reads as loading.
    model().setAuthResolved(false);
    EXPECT_EQ(model().automationMailboxState(), QStringLiteral("loading"));

    // Each row sets the palette, the prompt and the reported focus. The palette outranks the
    // prompt, an overlay reads ready only once its own input has reported focus (otherwise
    // opening), and a focused palette field with nothing open reads none.
    const struct {
        bool palette;
        std::optional<ActionPromptKind> prompt;
        std::optional<DesktopFocusTarget> focus;
        const char *overlay;
    } cases[] = {
        {true, std::nullopt, std::nullopt, "commandPalette:opening"},
        {true, std::nullopt, DesktopFocusTarget::commandPaletteQuery, "commandPalette:ready"},
        {true, ActionPromptKind::snooze, DesktopFocusTarget::actionPromptInput,
         "commandPalette:opening"},
        {false, ActionPromptKind::snooze, DesktopFocusTarget::threadList, "actionPrompt:opening"},
        {false, ActionPromptKind::snooze, DesktopFocusTarget::actionPromptInput,
         "actionPrompt:ready"},
        {false, std::nullopt, DesktopFocusTarget::commandPaletteQuery, "none"},
    };
    for (const auto &row : cases) {
        model().setCommandPaletteOpen(row.palette);
        model().setActionPromptKind(row.prompt);
        model().handleFocusChange(row.focus);
        EXPECT_EQ(model().automationOverlayState(), QString::fromLatin1(row.overlay));
    }
    // The focus probe names the last row's reported target even though no overlay is open.
    EXPECT_EQ(model().automationFocusState(), QStringLiteral("commandPaletteQuery"));

    // A query of one space is not treated as empty: the probe returns it verbatim instead of none.
    model().setCommandQuery(QStringLiteral(" "));
    EXPECT_EQ(model().automationCommandQuery(), QStringLiteral(" "));
}

TEST_F(FocusTest, TheRecentEventsKeepTheLastForty) {
    // 41 events into a buffer that keeps 40, so the oldest, event 1, is dropped and the list
    // starts at event 2.
    for (int index = 1; index <= 41; ++index)
        model().recordAutomationEvent(QStringLiteral("event %1").arg(index));
    const QStringList lines = model().automationRecentEventsState().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.first(), QStringLiteral("event 2"));
    EXPECT_EQ(lines.last(), QStringLiteral("event 41"));

    // Observed key events and routes feed their own probes and are also appended, in order, to the
    // same recent-events buffer.
    model().recordObservedKeyEvent(QStringLiteral("eventMonitor:observed:k+mod:40"));
    EXPECT_EQ(model().automationLastKeyEventState(),
              QStringLiteral("eventMonitor:observed:k+mod:40"));
    model().recordAutomationRoute(QStringLiteral("eventMonitor:pending:g"));
    EXPECT_EQ(model().automationLastKeyRouteState(), QStringLiteral("eventMonitor:pending:g"));
    EXPECT_TRUE(model().automationRecentEventsState().endsWith(
        QStringLiteral("eventMonitor:observed:k+mod:40\neventMonitor:pending:g")));
}

TEST_F(FocusTest, FocusRequestsGoThroughTheCoordinator) {
    // No input is registered for the palette query, so only the zone and the coordinator's pending
    // target change.
    model().requestFocus(DesktopFocusTarget::commandPaletteQuery);
    // The zone moves at once; the input reports later.
    EXPECT_EQ(model().focusedZone(), FocusedZone::commandPalette);
    EXPECT_FALSE(model().activeFocusTarget());
    EXPECT_EQ(model().focusCoordinator().pendingTarget(), DesktopFocusTarget::commandPaletteQuery);
    EXPECT_EQ(model().automationRecentEventsBuffer().constLast(),
              QStringLiteral("model:requestFocus:commandPaletteQuery"));

    // A registered input of the window takes focus and the coordinator reports it.
    QWidget window;
    QLineEdit field(&window);
    QLineEdit other(&window);
    window.show();
    // Registering binds the search-field target to this widget, so a later request can give it
    // real focus.
    model().focusCoordinator().registerInput(DesktopFocusTarget::searchField, &field);
    model().requestFocus(DesktopFocusTarget::searchField);
    // Focus arrives through the event loop, so the test waits for the coordinator to report it and
    // does not check at once.
    ASSERT_TRUE(waitUntil([&] { return model().activeFocusTarget().has_value(); }));
    EXPECT_EQ(model().activeFocusTarget(), DesktopFocusTarget::searchField);
    EXPECT_EQ(model().automationFocusState(), QStringLiteral("searchField"));
    EXPECT_TRUE(
        model().automationRecentEventsBuffer().contains(QStringLiteral("focus:searchField")));
}

class DemoFocusTest : public FocusTest {
protected:
    // The same fixture in demo mode, where no automation state is kept.
    DemoFocusTest() : FocusTest(HarnessMode::demo) {}
};

TEST_F(DemoFocusTest, OutsideUITestModeNothingIsRecordedAndTheProbesReadNone) {
    // Each of these calls records an event or route in UI-test mode; here none of them may leave a
    // trace, and every probe reads none even with the palette open and focused.
    model().setCommandPaletteOpen(true);
    model().requestFocus(DesktopFocusTarget::commandPaletteQuery);
    model().handleFocusChange(DesktopFocusTarget::commandPaletteQuery);
    model().handleEscape();
    model().moveSelection(1);
    model().setSelectedThread(std::nullopt);
    model().revealMailboxRail();
    model().recordAutomationRoute(QStringLiteral("eventMonitor:pending:g"));
    model().recordObservedKeyEvent(QStringLiteral("eventMonitor:observed:g:5"));
    model().setCommandQuery(QStringLiteral("arch"));

    EXPECT_EQ(model().automationLastKeyEventState(), QStringLiteral("none"));
    EXPECT_EQ(model().automationLastKeyRouteState(), QStringLiteral("none"));
    EXPECT_EQ(model().automationRecentEventsState(), QStringLiteral("none"));
    EXPECT_TRUE(model().automationRecentEventsBuffer().isEmpty());
    EXPECT_EQ(model().automationFocusState(), QStringLiteral("none"));
    EXPECT_EQ(model().automationOverlayState(), QStringLiteral("none"));
    EXPECT_EQ(model().automationCommandQuery(), QStringLiteral("none"));
}

// Only a live backend with no one signed in reads loading once auth is resolved; demo and UI-test
// modes need no sign-in and read ready.
TEST(MailboxProbeTest, ReadsLoadingUntilSignInIsResolvedAndNeededNoMore) {
    const struct {
        const char *name;
        HarnessMode mode;
        bool signedIn;
        const char *state;
    } rows[] = {
        {"backend settings, nobody signed in", HarnessMode::live, false, "loading"},
        {"backend settings, signed in", HarnessMode::live, true, "ready"},
        {"demo workspace", HarnessMode::demo, false, "ready"},
        {"UI test", HarnessMode::uiTest, false, "ready"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh harness per row, because the mode is fixed when the harness is built.
        AppModelHarness harness(row.mode);
        if (row.signedIn) {
            // Seeds the mailbox and stores a session before bootstrap, so bootstrap finds someone
            // signed in.
            harness.seedMailbox();
            harness.storeSession();
        }
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_TRUE(harness.model->authResolved());
        EXPECT_EQ(harness.model->automationMailboxState(), QString::fromLatin1(row.state));
        // Forcing auth back to unresolved reads loading in every mode, whatever the row expected
        // before.
        harness.model->setAuthResolved(false);
        EXPECT_EQ(harness.model->automationMailboxState(), QStringLiteral("loading"));
    }
}

} // namespace desktop_app_model_focus_test
} // namespace kestrevale::testing
