#pragma once

// The app model over real service classes pointed at the loopback fakes: auth, the REST gateway
// and realtime behind one backend address, a control plane, an in-memory secret store, a
// browser that follows the auth redirect and hands the callback to the model, and a settings
// file of its own.

#include "app_model/DesktopAppModel.h"
#include "platform/BundleInfo.h"
#include "platform/MemorySecretStore.h"
#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/SupabaseClient.h"
#include "services/updater/SparkleUpdater.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"
#include "support/FakeAuthServer.h"
#include "support/FakeBackendRouter.h"
#include "support/FakeHttpServer.h"
#include "support/FakeRealtimeServer.h"
#include "support/FakeRestGateway.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kestrevale::testing {

enum class HarnessMode { live, demo, uiTest };

// An updater for version 1.0.0 that checks releases with a test key.
std::unique_ptr<SparkleUpdater> makeTestUpdater(const DesktopEnvironment &environment);
// Settings in a file inside `dir`.
std::unique_ptr<QSettings> makeTestSettings(const QTemporaryDir &dir);
// The control plane offers `version` as a newer release, with its feed page; the release check's
// answer waits for `held` to open, when given.
void offerRelease(FakeHttpServer &controlPlane, const QString &version,
                  std::shared_ptr<FakeHttpGate> held = {});

class AppModelHarness {
public:
    explicit AppModelHarness(HarnessMode mode = HarnessMode::live);
    ~AppModelHarness();

    // Gives up a sign-in or mailbox connection whose browser has not come back after
    // `signInTimeLimit`; makes the clients afresh, so before makeModel().
    void limitSignIn(std::chrono::milliseconds signInTimeLimit);
    // Makes the data layer and the control-plane client afresh with these time-outs (how long
    // a request may go without bytes moving); before makeModel(), since the model keeps them.
    void makeClients(std::chrono::milliseconds controlPlaneTimeout,
                     std::chrono::milliseconds gatewayTimeout);
    // The data layer alone afresh, the control-plane client left as it is.
    void makeSupabaseClient(std::chrono::milliseconds gatewayTimeout);
    // Makes the model (again, after a previous one is destroyed).
    DesktopAppModel &makeModel(QProcessEnvironment processEnvironment = {});
    void destroyModel() { model.reset(); }

    // Signs in through the data layer alone, leaving a stored session for the model to restore.
    SupabaseSession storeSession();
    // The auth service refuses the refresh token at the next renewal, which a refresh of the
    // model's mailbox asks for at once: the sign-in lapses. False when the model is still
    // signed in.
    bool lapseSignIn();
    // The model's user signs in again through the browser; false when no session came.
    bool signInAgain();
    // One linked account, a thread with a message and a draft on the gateway; two labels on the
    // control plane.
    void seedMailbox();
    // The mailbox topic of the fake auth service's user.
    QString mailboxTopic() const;
    QString draftsTopic() const;
    int snapshotReads() const;
    // Where the model keeps its files: inside the harness's own folder.
    QString dataDirectory() const { return settingsDir.filePath(QStringLiteral("data")); }
    int labelReads() const { return int(controlPlane.requestsTo(labelsPath()).size()); }
    static QString labelsPath() { return QStringLiteral("/api/actions/mailbox-labels"); }

    DesktopEnvironment environment;
    FakeAuthServer auth;
    FakeRealtimeServer realtime;
    std::unique_ptr<FakeBackendRouter> router;
    std::unique_ptr<FakeRestGateway> gateway;
    FakeHttpServer controlPlane;
    MemorySecretStore store;
    // Set to false to make the browser leave the callback undelivered (a user who walks away).
    bool browserCompletes = true;
    QList<QUrl> openedURLs;
    std::unique_ptr<NativeWebAuthenticationSession> webAuthentication;
    QNetworkAccessManager network;
    std::unique_ptr<SupabaseClient> supabase;
    std::unique_ptr<ControlPlaneClient> controlPlaneClient;
    std::unique_ptr<SparkleUpdater> updater;
    QTemporaryDir settingsDir;
    std::unique_ptr<QSettings> settings;
    QList<QUrl> pagesOpened;
    // The model's waits; tests that time something set them before makeModel().
    DesktopAppModelDurations durations;
    std::unique_ptr<DesktopAppModel> model;

private:
    void makeWebAuthentication(std::chrono::milliseconds signInTimeLimit);
};

} // namespace kestrevale::testing
