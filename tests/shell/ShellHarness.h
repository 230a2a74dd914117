#pragma once

// The application over real service classes: in UI-test and demo mode nothing leaves the
// process; in live mode the backend is the loopback fakes, the browser records what it is asked
// to open, and the control plane is a fake that can serve a release and its feed. Settings live
// in a file of the harness's own.

#include "app_model/AppModelHarness.h"
#include "platform/MemorySecretStore.h"
#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/SupabaseClient.h"
#include "services/updater/SparkleUpdater.h"
#include "shell/KestrevaleMacApp.h"
#include "support/FakeAuthServer.h"
#include "support/FakeBackendRouter.h"
#include "support/FakeHttpServer.h"
#include "support/FakeRealtimeServer.h"
#include "support/FakeRestGateway.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace kestrevale::testing {

// The application's options over an app-model harness's services, as a start of the program
// makes them: its settings, data directory, durations and clients, and a browser that opens
// nothing.
KestrevaleMacApp::Options appOptionsOver(AppModelHarness &harness);

enum class ShellMode { uiTest, demo, live };

class ShellHarness {
public:
    // The application times its own waits with `durations`.
    explicit ShellHarness(ShellMode mode, DesktopAppModelDurations durations = {});
    ~ShellHarness();

    // Makes the application with the given start-up switches (the process environment it reads).
    KestrevaleMacApp &makeApp(QProcessEnvironment processEnvironment = {});
    // Makes the application and starts it: the main window shows and the launch task runs.
    KestrevaleMacApp &startApp(QProcessEnvironment processEnvironment = {});
    // The control plane offers `version` as a newer release, with its feed page; the release
    // check's answer waits for `held` to open, when given.
    void offerRelease(const QString &version, std::shared_ptr<FakeHttpGate> held = {});

    ShellMode mode;
    DesktopAppModelDurations durations;
    DesktopEnvironment environment;
    FakeAuthServer auth;
    FakeRealtimeServer realtime;
    std::unique_ptr<FakeBackendRouter> router;
    std::unique_ptr<FakeRestGateway> gateway;
    FakeHttpServer controlPlane;
    MemorySecretStore store;
    QList<QUrl> browserOpened;
    QList<QUrl> pagesOpened;
    std::unique_ptr<NativeWebAuthenticationSession> webAuthentication;
    QNetworkAccessManager network;
    std::unique_ptr<SupabaseClient> supabase;
    std::unique_ptr<ControlPlaneClient> controlPlaneClient;
    std::unique_ptr<SparkleUpdater> updater;
    QTemporaryDir settingsDir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<KestrevaleMacApp> app;
};

// The demo application started, its window active and the thread list holding the keyboard; keys
// go through the window handle, the way a display delivers them.
class DemoWindowTest : public ::testing::Test {
public:
    explicit DemoWindowTest(DesktopAppModelDurations durations = {});

    DesktopAppModel &model() { return app.model(); }
    QWidget &window();
    QWindow *handle();

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Each character a press of its own.
    void type(const char *text);

    // The visible one of the window's widgets of that type.
    template <typename Widget> Widget *shown() {
        for (Widget *each : window().findChildren<Widget *>()) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    }
    // The model says the keyboard is on `target`, and a visible control holds it.
    bool focusedOn(DesktopFocusTarget target);

    ShellHarness harness;
    KestrevaleMacApp &app;
};

// The live application over the loopback fakes of an app-model harness (its mailbox seeded and
// a session stored), the inbox listed and the keyboard on it.
class LiveWindowTest : public ::testing::Test {
protected:
    // The application times its own waits with `durations`.
    explicit LiveWindowTest(DesktopAppModelDurations durations = {});
    ~LiveWindowTest() override;

    DesktopAppModel &model() { return app->model(); }
    QWindow *window();
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Each character a press of its own; '\n' presses Return, '\b' Backspace.
    void type(const char *text);
    // Ends what the model runs on its own and closes the application; a fixture whose fakes
    // hold answers lets them through first.
    void stopApp();

    AppModelHarness harness;
    std::unique_ptr<KestrevaleMacApp> app;
};

} // namespace kestrevale::testing
