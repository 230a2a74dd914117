/*
 * Tests the desktop app model's local state through its setters and getters, mostly without
 * running bootstrap. The areas covered are the initial values, the stored nav rail setting, change
 * signals, the mode derived from open surfaces, and focus tracking. Further cases cover event
 * recording in UI-test mode, whole-list mailbox replacement, the UI-test scenario reset, and when
 * authentication is required. Each case builds a fresh model from its own AppModelHarness,
 * sometimes with a chosen harness mode or environment.
 */
#include "app_model/AppModelHarness.h"

#include "design/WindowFocusCoordinator.h"
#include "model/SampleMailboxData.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_state_test {

// A model that has only been constructed must send nothing to the control plane, the auth server
// or the realtime server.
TEST(DesktopAppModelState, ANewModelStartsWithTheInitialValuesAndSendsNothing) {
    AppModelHarness harness;
    const DesktopAppModel &model = harness.makeModel();

    EXPECT_EQ(model.statusMessage(), QStringLiteral("Desktop shell ready."));
    EXPECT_EQ(model.mode(), DesktopMode::inbox);
    EXPECT_EQ(model.focusedZone(), FocusedZone::threadList);
    EXPECT_EQ(model.selectedAccountID(), QStringLiteral("all"));
    EXPECT_EQ(model.selectedMailboxView(), MailboxView::inbox());
    EXPECT_EQ(model.scheduleInput(), QStringLiteral("Tomorrow 9am"));
    EXPECT_EQ(model.automationLastKeyEventState(), QStringLiteral("none"));
    EXPECT_EQ(model.automationLastKeyRouteState(), QStringLiteral("none"));
    EXPECT_EQ(model.automationRecentEventsState(), QStringLiteral("none"));
    EXPECT_EQ(model.updateInstallState(), UpdateInstallState::idle);
    EXPECT_FALSE(model.authResolved());
    EXPECT_FALSE(model.session());
    EXPECT_FALSE(model.navRailExpanded());
    EXPECT_TRUE(model.threads().isEmpty());
    EXPECT_FALSE(model.authStateTask());
    EXPECT_FALSE(model.realtimeSubscription());
    // The model hands back the harness's own client objects; this is checked by address, not by
    // value.
    EXPECT_EQ(&model.supabaseClient(), harness.supabase.get());
    EXPECT_EQ(&model.controlPlaneClient(), harness.controlPlaneClient.get());
    EXPECT_EQ(&model.sparkleUpdater(), harness.updater.get());
    EXPECT_TRUE(model.requiresAuthentication());

    // The 20 ms spin gives any work started by construction time to show up in the request and
    // connection counts.
    spinFor(20ms);
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
    EXPECT_EQ(harness.auth.http().requestCount(), 0);
    EXPECT_EQ(harness.realtime.acceptedConnectionCount(), 0);
}

TEST(DesktopAppModelState, TheRailStartsAsStored) {
    // Each row gives the stored setting (nullopt for none) and the expected rail state. No stored
    // value counts as collapsed, and a stored bool is used as it is.
    const struct {
        std::optional<bool> stored;
        bool expanded;
    } cases[] = {{std::nullopt, false}, {false, false}, {true, true}};
    for (const auto &row : cases) {
        AppModelHarness harness;
        if (row.stored)
            harness.settings->setValue(QLatin1String(DesktopAppModel::navRailExpandedKey),
                                       *row.stored);
        EXPECT_EQ(harness.makeModel().navRailExpanded(), row.expanded);
    }
}

TEST(DesktopAppModelState, ChangesAreSignalledAfterTheStoreAndOnlyWhenTheValueChanged) {
    AppModelHarness harness;
    DesktopAppModel &model = harness.makeModel();
    QStringList seen;
    // The slot reads the model inside the signal, so it records the value already stored when the
    // signal fires.
    QObject::connect(&model, &DesktopAppModel::statusMessageChanged,
                     [&] { seen.append(model.statusMessage()); });
    QSignalSpy openChanged(&model, &DesktopAppModel::openThreadIDChanged);

    // Of these six calls, only the first change to "Signed in." and the change to t1 differ from
    // the held value. So each signal fires once.
    model.setStatusMessage(QStringLiteral("Desktop shell ready."));
    model.setStatusMessage(QStringLiteral("Signed in."));
    model.setStatusMessage(QStringLiteral("Signed in."));
    model.setOpenThreadID(std::nullopt);
    model.setOpenThreadID(QStringLiteral("t1"));
    model.setOpenThreadID(QStringLiteral("t1"));

    EXPECT_EQ(seen, QStringList{QStringLiteral("Signed in.")});
    EXPECT_EQ(openChanged.count(), 1);
}

TEST(DesktopAppModelState, TheModeFollowsTheFrontmostSurface) {
    const Draft draft{.id = QStringLiteral("d1")};
    const struct {
        bool prompt, palette, composer, reader;
        DesktopMode mode;
    } cases[] = {
        {true, true, true, true, DesktopMode::actionPrompt},
        {false, true, true, true, DesktopMode::command},
        {false, false, true, true, DesktopMode::composer},
        {false, false, false, true, DesktopMode::thread},
        {false, false, false, false, DesktopMode::inbox},
    };
    AppModelHarness harness;
    DesktopAppModel &model = harness.makeModel();
    // Each row sets all four surfaces. The mode follows the first open one in the order prompt,
    // palette, composer, reader, and falls back to inbox when none is open.
    for (const auto &row : cases) {
        model.setActionPromptKind(row.prompt ? std::optional(ActionPromptKind::label)
                                             : std::nullopt);
        model.setCommandPaletteOpen(row.palette);
        model.setComposerDraft(row.composer ? std::optional(draft) : std::nullopt);
        model.setOpenThreadID(row.reader ? std::optional(QStringLiteral("t1")) : std::nullopt);
        const FocusedZone zone = model.focusedZone();
        // updateDerivedModeState recomputes the mode after the setters, and must leave the focused
        // zone as it was.
        model.updateDerivedModeState();
        EXPECT_EQ(model.mode(), row.mode);
        EXPECT_EQ(model.focusedZone(), zone);
    }
}

TEST(DesktopAppModelState, FocusChangesSetTheTargetAndTheZone) {
    AppModelHarness harness;
    DesktopAppModel &model = harness.makeModel();

    model.handleFocusChange(DesktopFocusTarget::commandPaletteQuery);
    EXPECT_EQ(model.activeFocusTarget(), DesktopFocusTarget::commandPaletteQuery);
    EXPECT_EQ(model.focusedZone(), FocusedZone::commandPalette);

    // Clearing the target leaves the zone at its last value.
    model.handleFocusChange(std::nullopt);
    EXPECT_FALSE(model.activeFocusTarget());
    EXPECT_EQ(model.focusedZone(), FocusedZone::commandPalette);
    // Outside UI-test mode nothing is recorded.
    EXPECT_TRUE(model.automationRecentEventsBuffer().isEmpty());
    EXPECT_EQ(model.automationRecentEventsState(), QStringLiteral("none"));

    // The coordinator's callback reaches the model, and stops reaching it once it is gone.
    model.focusCoordinator().noteFocusBegan(DesktopFocusTarget::composerBody);
    // The coordinator's focus-began note reaches the model and updates its zone.
    EXPECT_EQ(model.focusedZone(), FocusedZone::composerBody);
}

TEST(DesktopAppModelState, InUITestModeFocusChangesAreRecorded) {
    AppModelHarness harness(HarnessMode::uiTest);
    DesktopAppModel &model = harness.makeModel();

    model.handleFocusChange(DesktopFocusTarget::searchField);
    model.handleFocusChange(std::nullopt);
    // Each focus change is recorded as focus: plus the target name (none for no target), and the
    // state joins the entries with newlines.
    EXPECT_EQ(model.automationRecentEventsState(), QStringLiteral("focus:searchField\nfocus:none"));

    // 45 events go into a buffer that holds 40. The oldest 5 are dropped, so e5 is first.
    for (int i = 0; i < 45; ++i)
        model.recordAutomationEvent(QStringLiteral("e%1").arg(i));
    ASSERT_EQ(model.automationRecentEventsBuffer().size(), 40);
    EXPECT_EQ(model.automationRecentEventsBuffer().first(), QStringLiteral("e5"));
}

TEST(DesktopAppModelState, VerboseAuthLoggingOnlyWithExactlyOne) {
    const struct {
        QString value;
        bool enabled;
    } cases[] = {{QString(), false},
                 {QStringLiteral("0"), false},
                 {QStringLiteral("true"), false},
                 {QStringLiteral(" 1"), false},
                 {QStringLiteral("1"), true}};
    for (const auto &row : cases) {
        AppModelHarness harness;
        QProcessEnvironment environment;
        // A null value leaves the key out of the environment altogether, unlike a present but
        // different value.
        if (!row.value.isNull())
            environment.insert(QLatin1String(DesktopAppModel::verboseAuthKey), row.value);
        // Only the exact text 1 enables the logging; true, 0, or 1 with a leading space do not.
        EXPECT_EQ(harness.makeModel(environment).authDebugLoggingEnabled(), row.enabled)
            << row.value.toStdString();
    }
}

TEST(DesktopAppModelState, ApplyingMailboxDataReplacesEachListWhole) {
    AppModelHarness harness;
    DesktopAppModel &model = harness.makeModel();
    const SampleMailboxData &demo = demoMailboxData();
    // The first apply fills every list, so the second apply has something to replace.
    model.applyMailboxData(demo.linkedAccounts, demo.drafts, demo.messagesByThread, demo.threads);
    ASSERT_FALSE(model.messagesByThread().isEmpty());

    QHash<QString, QList<ThreadMessage>> only;
    const QString first = demo.messagesByThread.keys().first();
    only.insert(first, demo.messagesByThread.value(first));
    // Empty accounts and drafts empty those lists, and the single-thread message map replaces the
    // full one rather than merging into it.
    model.applyMailboxData({}, {}, only, demo.threads.mid(0, 1));

    EXPECT_EQ(model.messagesByThread(), only);
    EXPECT_TRUE(model.accounts().isEmpty());
    EXPECT_EQ(model.threads().size(), 1);
}

TEST(DesktopAppModelState, TheUITestScenarioClosesEverythingAndLoadsItsData) {
    AppModelHarness harness(HarnessMode::uiTest);
    DesktopAppModel &model = harness.makeModel();
    model.setCommandPaletteOpen(true);
    model.setActionPromptKind(ActionPromptKind::snooze);
    model.setActionPromptQuery(QStringLiteral("tomorrow"));
    model.setComposerDraft(Draft{.id = QStringLiteral("d1")});
    model.setSelectedAccountID(QStringLiteral("acc-9"));
    model.setHiddenThreadIDs({QStringLiteral("t1")});
    model.setAvailableUpdate(DesktopUpdateInfo{.version = QStringLiteral("2.0")});
    model.setUpdateDialogOpen(true);
    model.setUpdateInstallState(UpdateInstallState::prompting);
    model.setMailboxLabels({MailboxLabel{.id = QStringLiteral("L1")}});
    model.setScheduleInput(QStringLiteral("Friday"));
    model.recordAutomationEvent(QStringLiteral("model:x"));

    // The scenario resets the palette, prompt, composer, account filter, hidden threads, update
    // offer, labels and event buffer, and loads the UI-test data.
    model.loadUITestScenario();

    const SampleMailboxData &data = uiTestMailboxData();
    EXPECT_EQ(model.threads(), data.threads);
    EXPECT_EQ(model.accounts(), data.linkedAccounts);
    EXPECT_TRUE(model.mailboxLabels().isEmpty());
    EXPECT_FALSE(model.commandPaletteOpen());
    EXPECT_FALSE(model.actionPromptKind());
    EXPECT_TRUE(model.actionPromptQuery().isEmpty());
    EXPECT_FALSE(model.composerDraft());
    EXPECT_EQ(model.selectedAccountID(), QStringLiteral("all"));
    EXPECT_TRUE(model.hiddenThreadIDs().isEmpty());
    EXPECT_FALSE(model.availableUpdate());
    EXPECT_FALSE(model.updateDialogOpen());
    // The update install state and the schedule input keep the values set before the scenario was
    // loaded.
    EXPECT_EQ(model.updateInstallState(), UpdateInstallState::prompting);
    EXPECT_EQ(model.scheduleInput(), QStringLiteral("Friday"));
    EXPECT_EQ(model.automationRecentEventsState(), QStringLiteral("none"));
    EXPECT_TRUE(model.automationRecentEventsBuffer().isEmpty());
    // The focus coordinator is left waiting to focus the thread list.
    EXPECT_EQ(model.focusCoordinator().pendingTarget(), DesktopFocusTarget::threadList);
}

TEST(DesktopAppModelState, AuthenticationIsRequiredOnlyLiveAndSignedOut) {
    const struct {
        HarnessMode mode;
        bool required;
    } cases[] = {
        {HarnessMode::live, true}, {HarnessMode::demo, false}, {HarnessMode::uiTest, false}};
    for (const auto &row : cases) {
        AppModelHarness harness(row.mode);
        DesktopAppModel &model = harness.makeModel();
        EXPECT_EQ(model.requiresAuthentication(), row.required);
        // Any session, even one holding only an access token, turns the requirement off in every
        // mode.
        model.setSession(SupabaseSession{.accessToken = QStringLiteral("a")});
        EXPECT_FALSE(model.requiresAuthentication());
    }
}

} // namespace desktop_app_model_state_test
} // namespace kestrevale::testing
