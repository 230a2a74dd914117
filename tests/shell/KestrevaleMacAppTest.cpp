/*
 * Tests how the application object starts and runs. It covers how environment switches change
 * start-up, where sign-in callback links are routed, and the main window's first size, centring,
 * title band and focus. It also covers the settings window being made once and reused, and the
 * appearance mode styling both windows and being stored. Each case builds a fresh harness and
 * passes its environment explicitly, so no stored value or switch carries over from one case to
 * the next.
 */
#include "app_model/DesktopAppModel.h"
#include "design/AppPalette.h"
#include "design/AppearanceState.h"
#include "design/WindowChromeController.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/ShellHarness.h"
#include "shell/WindowSizeConfigurator.h"
#include "shell/settings/SettingsWindow.h"
#include "support/AsyncTestHelpers.h"
#include "support/WidgetRender.h"

#include <QScreen>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace kestrevale_mac_app_test {

QProcessEnvironment switches(std::initializer_list<std::pair<const char *, const char *>> values) {
    // Keys and values are taken as Latin-1; a pair listed twice keeps the later value, as
    // QProcessEnvironment::insert replaces.
    QProcessEnvironment environment;
    for (const auto &[key, value] : values)
        environment.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    return environment;
}

// The stored key for the rail's expanded state. Tests seed it true and then check whether start-up
// removed it.
const QString railKey = QString::fromLatin1(DesktopAppModel::navRailExpandedKey);

TEST(KestrevaleMacApp, ForgetsTheRailOnlyWhenTheUITestSwitchIsExactlyOne) {
    struct Case {
        const char *name;
        std::optional<const char *> value;
        bool forgets;
    };
    // Only the exact string "1" counts. "true", " 1", an empty value and an absent variable all
    // leave the stored setting in place.
    const Case cases[] = {
        {"one", "1", true},   {"the word true", "true", false}, {"leading space", " 1", false},
        {"empty", "", false}, {"missing", std::nullopt, false},
    };
    for (const Case &c : cases) {
        ShellHarness harness(ShellMode::demo);
        harness.settings->setValue(railKey, true);
        QProcessEnvironment environment;
        // The missing case inserts nothing, unlike the empty case, which sets the variable to an
        // empty string.
        if (c.value)
            environment.insert(QStringLiteral("KESTREVALE_UI_TEST_MODE"),
                               QString::fromLatin1(*c.value));
        KestrevaleMacApp &app = harness.makeApp(environment);
        EXPECT_EQ(app.uiTestDefaultsPrepared(), c.forgets) << c.name;
        EXPECT_EQ(harness.settings->contains(railKey), !c.forgets) << c.name;
        // The model was made after the store was cleaned.
        EXPECT_EQ(app.model().navRailExpanded(), !c.forgets) << c.name;
    }
}

TEST(KestrevaleMacApp, UITestModeFromTheBuildAloneLeavesTheStoreAlone) {
    // The configuration says UI test (as the build's values can), the process environment not.
    ShellHarness harness(ShellMode::uiTest);
    harness.settings->setValue(railKey, true);
    // makeApp with no environment means the switch is absent, so UI-test mode comes only from the
    // configuration. The model still reports it, but the store is left as it was.
    KestrevaleMacApp &app = harness.makeApp();
    EXPECT_FALSE(app.uiTestDefaultsPrepared());
    EXPECT_TRUE(harness.settings->contains(railKey));
    EXPECT_TRUE(app.model().environment().uiTestMode);
}

TEST(KestrevaleMacApp, StartsSignInAfterStartUpOnlyWhenAskedAndNeeded) {
    struct Case {
        const char *name;
        ShellMode mode;
        const char *autostart;
        bool signsIn;
    };
    const Case cases[] = {
        {"live, no session, switch on", ShellMode::live, "1", true},
        {"switch with a leading space", ShellMode::live, " 1", false},
        {"switch off", ShellMode::live, "0", false},
        {"UI-test mode", ShellMode::uiTest, "1", false},
        {"demo: nobody needs to sign in", ShellMode::demo, "1", false},
    };
    for (const Case &c : cases) {
        ShellHarness harness(c.mode);
        KestrevaleMacApp &app =
            harness.startApp(switches({{"KESTREVALE_AUTOSTART_AUTH", c.autostart}}));
        // Sign-in is resolved in every case, so a case that does not sign in is not just one whose
        // start-up has not finished yet.
        EXPECT_TRUE(app.model().authResolved()) << c.name;
        EXPECT_EQ(app.model().isSigningIn(), c.signsIn) << c.name;
        if (c.signsIn) {
            EXPECT_TRUE(waitUntil([&] { return !harness.browserOpened.isEmpty(); })) << c.name;
        } else {
            EXPECT_TRUE(harness.browserOpened.isEmpty()) << c.name;
        }
    }
}

TEST(KestrevaleMacApp, ALinkGoesToAWaitingSignInBeforeTheModel) {
    ShellHarness harness(ShellMode::live);
    KestrevaleMacApp &app = harness.startApp(switches({{"KESTREVALE_AUTOSTART_AUTH", "1"}}));
    ASSERT_TRUE(app.model().isSigningIn());
    ASSERT_TRUE(waitUntil([&] { return !harness.browserOpened.isEmpty(); }));
    // Handed to the model first, a callback during sign-in would be dropped as a duplicate and
    // the sign-in would go on waiting; the waiting session takes it and the sign-in ends.
    app.openURL(QStringLiteral("kestrevale://auth/callback?error=access_denied&"
                               "error_description=Access%20was%20denied"));
    EXPECT_TRUE(waitUntil([&] { return !app.model().isSigningIn(); }));
    EXPECT_FALSE(app.model().session().has_value());

    // With no sign-in waiting, a link goes to the model itself.
    app.openURL(QStringLiteral("kestrevale://auth/callback?error_description=Denied%20again"));
    EXPECT_TRUE(
        waitUntil([&] { return app.model().statusMessage() == QLatin1String("Denied again"); }));
}

TEST(KestrevaleMacApp, ASecondStartWithoutALinkOnlyBringsTheWindowForward) {
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.startApp(switches({{"KESTREVALE_VERBOSE_AUTH", "1"}}));
    const QString status = app.model().statusMessage();
    // The activation message is not treated as a link. After a 50 ms spin the status is unchanged
    // and the window stays shown.
    app.openURL(QString::fromLatin1(KestrevaleMacApp::activationMessage));
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(app.model().statusMessage(), status);
    EXPECT_TRUE(app.mainWindow().isVisible());
}

TEST(KestrevaleMacApp, MainWindowStartsAtItsSizeCentredWithTheWorkspaceFocused) {
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.makeApp();
    // Built and started separately, so the first focus can be observed as it moves from the
    // workspace to the thread table.
    app.start();
    // The workspace holds the window's first focus until it hands it to the thread table, so
    // Qt's own first focus never goes to the search field.
    QWidget *const workspace = app.rootView().pageWidget();
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->objectName(), QStringLiteral("inbox.shell"));
    ASSERT_TRUE(waitUntil([&] {
        return app.model().activeFocusTarget() == std::optional(DesktopFocusTarget::threadList);
    }));
    ASSERT_NE(app.mainWindow().focusWidget(), nullptr);
    EXPECT_STREQ(app.mainWindow().focusWidget()->metaObject()->className(),
                 "kestrevale::ThreadTableView");

    MainWindow &window = app.mainWindow();
    // The minimum is 1180×760 and the first size 1440×900, centred on the screen's available area
    // rather than its full geometry.
    EXPECT_EQ(window.minimumSize(), QSize(1180, 760));
    EXPECT_EQ(window.size(), QSize(1440, 900));
    EXPECT_EQ(window.geometry().center(), window.screen()->availableGeometry().center());
    // The workspace shows, so the window draws its own title band.
    EXPECT_TRUE(app.windowChromeController().customTitlebarEnabled());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(app.windowChromeController().window(), &window);
}

TEST(KestrevaleMacApp, TheSystemTitleBarStaysWhileSomeoneHasToSignIn) {
    ShellHarness harness(ShellMode::live);
    KestrevaleMacApp &app = harness.startApp();
    ASSERT_EQ(app.rootView().page(), RootPage::signIn);
    EXPECT_FALSE(app.windowChromeController().customTitlebarEnabled());
    EXPECT_FALSE(app.mainWindow().windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(WindowSizeConfigurator, ResizesOnlyWindowsBelowTheMinimum) {
    struct Case {
        QSize size;
        bool resized;
    };
    // Resizing happens when either side is below the minimum. 1000×900 is too narrow and 1400×700
    // too short, while 1180×760, exactly at the minimum, keeps its size.
    const Case cases[] = {
        {{1300, 800}, false},
        {{1180, 760}, false},
        {{1000, 900}, true},
        {{1400, 700}, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WindowSizeConfigurator::needsFirstShowSize(c.size), c.resized)
            << c.size.width() << "x" << c.size.height();
        WindowChromeController chrome;
        WindowSizeConfigurator configurator(chrome);
        QWidget window;
        window.resize(c.size);
        window.move(40, 30);
        configurator.configure(window, false);
        EXPECT_EQ(window.size(), c.resized ? QSize(1440, 900) : c.size);
        // A second pass never sizes or moves the window again.
        window.resize(1200, 780);
        window.move(10, 10);
        // After this second call, which passes true, the window keeps the geometry set by hand,
        // and the custom title bar is on.
        configurator.configure(window, true);
        EXPECT_EQ(window.geometry(), QRect(10, 10, 1200, 780));
        EXPECT_TRUE(chrome.customTitlebarEnabled());
    }
}

TEST(KestrevaleMacApp, SettingsWindowIsMadeOnFirstUseAndRaisedAfter) {
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.startApp();
    EXPECT_EQ(app.settingsWindow(), nullptr);
    app.showSettingsWindow();
    SettingsWindow *const settings = app.settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->size(), QSize(1080, 720));
    EXPECT_TRUE(settings->isVisible());
    // Closing only hides the window, so the next call returns the same object and shows it again.
    settings->close();
    app.showSettingsWindow();
    EXPECT_EQ(app.settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());
    // Closing the main window ends the run, the settings window with it.
    app.mainWindow().close();
    EXPECT_FALSE(settings->isVisible());
}

TEST(KestrevaleMacApp, AppearancePreferenceStylesBothWindows) {
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.startApp();
    app.showSettingsWindow();
    for (const AppAppearanceMode mode : {AppAppearanceMode::dark, AppAppearanceMode::light}) {
        app.appearance().setMode(mode);
        const ColorScheme expected =
            mode == AppAppearanceMode::dark ? ColorScheme::dark : ColorScheme::light;
        EXPECT_EQ(effectiveColorScheme(app.rootView().pageWidget()), expected);
        EXPECT_EQ(effectiveColorScheme(app.settingsWindow()), expected);
        // The chosen mode is also written to settings as its raw value, so it outlasts the run.
        EXPECT_EQ(harness.settings->value(QStringLiteral("appAppearanceMode")).toString(),
                  rawValue(mode));
    }
}

TEST(KestrevaleMacApp, RendersTheDemoWindowInBothAppearances) {
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.startApp();
    ASSERT_EQ(app.rootView().page(), RootPage::workspace);
    // With the undo toast in its corner.
    UndoState undo;
    undo.threadID = QStringLiteral("thread-1");
    undo.operationLabel = QStringLiteral("archive");
    // Expiring ten seconds ahead keeps the undo toast showing while both renders are grabbed.
    undo.expiresAt = QDateTime::currentDateTimeUtc().addSecs(10);
    app.model().setUndoState(undo);
    for (const AppAppearanceMode mode : {AppAppearanceMode::light, AppAppearanceMode::dark}) {
        app.appearance().setMode(mode);
        const ColorScheme scheme =
            mode == AppAppearanceMode::dark ? ColorScheme::dark : ColorScheme::light;
        QCoreApplication::processEvents();
        const QImage image = app.mainWindow().grab().toImage();
        saveRender(image, QStringLiteral("shell-demo-window-") + rawValue(mode));
        EXPECT_EQ(image.size(), QSize(1440, 900));
        // Part of the left side, below the title band, must contain the workbench colour resolved
        // for the current scheme, so a missed restyle fails the test.
        EXPECT_TRUE(containsColor(image, QRect(0, 60, 200, 200),
                                  AppPalette::workbench().resolve(scheme), 2));
    }
}
} // namespace kestrevale_mac_app_test
