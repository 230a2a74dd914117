/*
 * Builds the application for shell tests over real service classes and loopback fakes, and the two
 * window fixtures that drive it with keys. The harness constructor starts the fakes the mode
 * needs, points the environment at them, then makes the clients, which take that environment.
 * makeApp gathers these services into the application's options and startApp also starts it.
 * appOptionsOver does the same for an app-model harness's services, and LiveWindowTest uses it.
 * Both fixtures wait until the window is active and the thread list has the keyboard before a test
 * runs.
 */
#include "shell/ShellHarness.h"

#include "app_model/AppModelHarness.h"
#include "design/WindowFocusCoordinator.h"
#include "shell/MainWindow.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"

#include <QApplication>
#include <QJsonObject>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace kestrevale::testing {

ShellHarness::ShellHarness(ShellMode shellMode, DesktopAppModelDurations waits)
    : mode(shellMode), durations(waits) {
    EXPECT_TRUE(controlPlane.listen());
    environment.controlPlaneURL = controlPlane.url();
    // The router is made only after auth and realtime listen, because it is given their ports.
    if (mode == ShellMode::live) {
        EXPECT_TRUE(auth.listen());
        EXPECT_TRUE(realtime.listen());
        router = std::make_unique<FakeBackendRouter>(auth.http().port(), realtime.port());
        EXPECT_TRUE(router->listen());
        gateway = std::make_unique<FakeRestGateway>(auth.http(), auth.publicKey());
        environment.supabaseURL = router->url();
        environment.supabaseAnonKey = auth.publicKey();
    }
    if (mode == ShellMode::uiTest) {
        environment.uiTestMode = true;
        environment.uiTestScenario = DesktopUITestScenario::inboxKeyboard;
    }
    // The browser opens nothing: each URL it is asked for lands in browserOpened, and opening
    // always reports success.
    webAuthentication = std::make_unique<NativeWebAuthenticationSession>(
        [this](const QUrl &url) {
            browserOpened.append(url);
            return true;
        },
        scaledDeadline(60s));
    // The web authentication session must exist first, since the client is handed a reference to
    // it.
    supabase = std::make_unique<SupabaseClient>(environment, *webAuthentication, store);
    controlPlaneClient =
        std::make_unique<ControlPlaneClient>(environment, network, scaledDeadline(5s));
    updater = makeTestUpdater(environment);
    settings = makeTestSettings(settingsDir);
}

ShellHarness::~ShellHarness() {
    // The application goes before the services, settings and data directory its options point at.
    app.reset();
}

KestrevaleMacApp &ShellHarness::makeApp(QProcessEnvironment processEnvironment) {
    KestrevaleMacApp::Options options;
    options.userDefaults = settings.get();
    options.environment = environment;
    options.processEnvironment = std::move(processEnvironment);
    options.services.supabaseClient = supabase.get();
    options.services.controlPlaneClient = controlPlaneClient.get();
    options.services.sparkleUpdater = updater.get();
    options.services.webAuthentication = webAuthentication.get();
    options.services.dataDirectory = settingsDir.path();
    options.services.durations = durations;
    // Pages the application opens are recorded in pagesOpened rather than opened.
    options.services.urlOpener = [this](const QUrl &url) {
        pagesOpened.append(url);
        return true;
    };
    // A second call replaces the application made before it.
    app = std::make_unique<KestrevaleMacApp>(std::move(options));
    return *app;
}

KestrevaleMacApp &ShellHarness::startApp(QProcessEnvironment processEnvironment) {
    KestrevaleMacApp &started = makeApp(std::move(processEnvironment));
    started.start();
    // A launch that never finishes fails the test, yet the application is still returned.
    EXPECT_TRUE(waitUntil([&] { return started.launchFinished(); }));
    return started;
}

KestrevaleMacApp::Options appOptionsOver(AppModelHarness &harness) {
    KestrevaleMacApp::Options options;
    options.userDefaults = harness.settings.get();
    options.environment = harness.environment;
    options.processEnvironment = QProcessEnvironment();
    options.services.supabaseClient = harness.supabase.get();
    options.services.controlPlaneClient = harness.controlPlaneClient.get();
    options.services.sparkleUpdater = harness.updater.get();
    options.services.webAuthentication = harness.webAuthentication.get();
    options.services.durations = harness.durations;
    options.services.dataDirectory = harness.dataDirectory();
    options.services.urlOpener = [](const QUrl &) { return true; };
    return options;
}

void ShellHarness::offerRelease(const QString &version, std::shared_ptr<FakeHttpGate> held) {
    testing::offerRelease(controlPlane, version, std::move(held));
}

DemoWindowTest::DemoWindowTest(DesktopAppModelDurations durations)
    : harness(ShellMode::demo, durations), app(harness.startApp()) {
    EXPECT_TRUE(waitForWindowActive(&app.mainWindow()));
    EXPECT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::threadList; }));
}

QWidget &DemoWindowTest::window() {
    return app.mainWindow();
}

QWindow *DemoWindowTest::handle() {
    return app.mainWindow().windowHandle();
}

void DemoWindowTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(handle(), key, modifiers);
}

bool DemoWindowTest::focusedOn(DesktopFocusTarget target) {
    // The model's focus target alone is not enough: a visible widget must hold Qt's focus too.
    return model().activeFocusTarget() == target && QApplication::focusWidget() &&
           QApplication::focusWidget()->isVisible();
}

void DemoWindowTest::type(const char *text) {
    // Unlike the live fixture, every character, '\n' included, is sent as its own key.
    for (; *text; ++text)
        QTest::keyClick(handle(), *text);
}

LiveWindowTest::LiveWindowTest(DesktopAppModelDurations durations) {
    // Set before appOptionsOver, which copies the harness's durations into the options.
    harness.durations = durations;
    // Seeding the mailbox and storing a session before start lets the launch restore the session
    // and list the inbox.
    harness.seedMailbox();
    harness.storeSession();
    app = std::make_unique<KestrevaleMacApp>(appOptionsOver(harness));
    app->start();
    EXPECT_TRUE(waitUntil([&] { return app->launchFinished(); }));
    EXPECT_TRUE(waitForWindowActive(&app->mainWindow()));
    EXPECT_TRUE(waitUntil([&] {
        return !model().visibleThreads().isEmpty() &&
               model().activeFocusTarget() == DesktopFocusTarget::threadList;
    }));
    // Set once the launch is over, so focus requests are retried every 5 ms during the test.
    model().focusCoordinator().setRetryInterval(5ms);
}

LiveWindowTest::~LiveWindowTest() {
    stopApp();
}

void LiveWindowTest::stopApp() {
    // A null app means stopApp already ran, so calling it again, as the destructor does, is
    // harmless.
    if (!app)
        return;
    // The model's work is awaited to its end before the application that owns it is destroyed.
    awaitTask(model().shutDown());
    app.reset();
}

QWindow *LiveWindowTest::window() {
    return app->mainWindow().windowHandle();
}

void LiveWindowTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window(), key, modifiers);
}

void LiveWindowTest::type(const char *text) {
    for (; *text; ++text) {
        if (*text == '\n')
            press(Qt::Key_Return);
        else if (*text == '\b')
            press(Qt::Key_Backspace);
        else
            QTest::keyClick(window(), *text);
    }
}

} // namespace kestrevale::testing
