#pragma once

// The application over real service classes: in UI-test and demo mode nothing leaves the
// process; in live mode the backend is the loopback fakes, the browser records what it is asked
// to open, and the control plane is a fake that can serve a release and its feed. Settings live
// in a file of the harness's own.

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

class AppModelHarness;

// The application's options over an app-model harness's services, as a start of the program
// makes them: its settings, data directory, durations and clients, and a browser that opens
// nothing.
KestrevaleMacApp::Options appOptionsOver(AppModelHarness &harness);

enum class ShellMode { uiTest, demo, live };

class ShellHarness {
public:
    explicit ShellHarness(ShellMode mode);
    ~ShellHarness();

    // Makes the application with the given start-up switches (the process environment it reads).
    KestrevaleMacApp &makeApp(QProcessEnvironment processEnvironment = {});
    // Makes the application and starts it: the main window shows and the launch task runs.
    KestrevaleMacApp &startApp(QProcessEnvironment processEnvironment = {});
    // The control plane offers `version` as a newer release, with its feed page; the release
    // check's answer waits for `held` to open, when given.
    void offerRelease(const QString &version, std::shared_ptr<FakeHttpGate> held = {});

    ShellMode mode;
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
    DemoWindowTest();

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

    ShellHarness harness{ShellMode::demo};
    KestrevaleMacApp &app;
};

} // namespace kestrevale::testing
