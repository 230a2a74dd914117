/*
 * Builds the fake backend a model test runs against. It starts fake auth, realtime, control-plane
 * and router servers and a REST gateway that accepts only unexpired tokens from the fake auth,
 * then builds the real clients on top of them. makeModel builds a DesktopAppModel from those
 * clients, so the clients must exist first, and limitSignIn rebuilds them whenever the web
 * authentication changes. The other helpers sign in through a fake browser, seed rows, lapse a
 * session and name realtime topics, and the destructor shuts the model down before any client
 * goes.
 */
#include "app_model/AppModelHarness.h"

#include "support/AsyncTestHelpers.h"
#include "support/BackendRowFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace kestrevale::testing {

namespace {

// The expiry claim of one of the fake auth service's JWT-shaped tokens.
qint64 expiryOf(const QString &token) {
    // Takes the second dot-separated section of the token, decodes it as base64url, and reads
    // "exp" from the JSON. A missing claim reads as 0, so such a token counts as expired.
    const QByteArray claims = QByteArray::fromBase64(
        token.section(QLatin1Char('.'), 1, 1).toLatin1(), QByteArray::Base64UrlEncoding);
    return QJsonDocument::fromJson(claims).object().value(QStringLiteral("exp")).toInteger();
}

// A user label shaped as the control plane's labels reply lists it.
QJsonObject labelJson(const QString &id, const QString &accountID, const QString &name) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("linkedAccountId"), accountID},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("type"), QStringLiteral("user")}};
}

} // namespace

std::unique_ptr<SparkleUpdater> makeTestUpdater(const DesktopEnvironment &environment) {
    // The fixed short version "1.0.0" is the currentVersion that offerRelease reports.
    return std::make_unique<SparkleUpdater>(
        environment,
        BundleInfo(
            QJsonObject{{QLatin1String(BundleInfo::updatePublicKeyKey), QStringLiteral("test-key")},
                        {QLatin1String(BundleInfo::shortVersionKey), QStringLiteral("1.0.0")}}));
}

std::unique_ptr<QSettings> makeTestSettings(const QTemporaryDir &dir) {
    // EXPECT rather than ASSERT, since this returns a value; the settings file lives inside the
    // temporary directory, so each harness has its own.
    EXPECT_TRUE(dir.isValid());
    return std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")),
                                       QSettings::IniFormat);
}

void offerRelease(FakeHttpServer &controlPlane, const QString &version,
                  std::shared_ptr<FakeHttpGate> held) {
    // The same version text appears in the latest-release JSON and three times in the feed, so
    // both sources agree.
    const QByteArray number = version.toUtf8();
    FakeHttpReply release = FakeHttpReply::json(200, R"({"version":")" + number +
                                                         R"(","currentVersion":"1.0.0",)"
                                                         R"("date":"2026-03-01T10:00:00Z",)"
                                                         R"("body":"Faster search."})");
    // When a gate is given, the release reply is tied to it; the feed reply is not.
    if (held)
        release = release.heldBy(std::move(held));
    controlPlane.on("GET", QStringLiteral("/api/desktop/native/releases/latest"),
                    std::move(release));
    controlPlane.on("GET", QStringLiteral("/api/desktop/native/appcast.xml"),
                    FakeHttpReply::status(200,
                                          R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
  <item><title>Kestrevale )" + number + R"(</title><link>https://kestrevale.app/releases/)" +
                                              number + R"(</link><sparkle:shortVersionString>)" +
                                              number +
                                              R"(</sparkle:shortVersionString></item>
</channel></rss>)"));
}

AppModelHarness::AppModelHarness(HarnessMode mode) {
    // Every server listens first, since the router is built from the auth and realtime ports.
    EXPECT_TRUE(auth.listen());
    EXPECT_TRUE(realtime.listen());
    EXPECT_TRUE(controlPlane.listen());
    router = std::make_unique<FakeBackendRouter>(auth.http().port(), realtime.port());
    EXPECT_TRUE(router->listen());
    // One project serves auth and the gateway; the gateway honours the tokens auth issues.
    gateway = std::make_unique<FakeRestGateway>(auth.http(), auth.publicKey());
    // Expiry is judged by the fake auth's own clock, so moving that clock expires tokens without
    // waiting.
    gateway->setAccessTokenCheck(
        [this](const QString &token) { return expiryOf(token) > auth.now(); });

    environment.controlPlaneURL = controlPlane.url();
    // Demo mode leaves the backend URL and key unset; only the control plane is always configured.
    if (mode != HarnessMode::demo) {
        environment.supabaseURL = router->url();
        environment.supabaseAnonKey = auth.publicKey();
    }
    if (mode == HarnessMode::uiTest) {
        environment.uiTestMode = true;
        environment.uiTestScenario = DesktopUITestScenario::inboxKeyboard;
    }

    // However long the machine takes to hand the callback over (the story starts a second program
    // for it), a sign-in ends by the test's doing; the one test of the time limit sets its own.
    makeWebAuthentication(scaledDeadline(60s));
    // The control plane gets a scaled 5s timeout, and the gateway gets the client's default.
    makeClients(scaledDeadline(5s), PostgrestClient::defaultTimeout);
    updater = makeTestUpdater(environment);

    settings = makeTestSettings(settingsDir);

    // By default the labels endpoint answers with no labels; seedMailbox replaces this with two.
    controlPlane.on(
        "POST", labelsPath(),
        FakeHttpReply::json(200, QJsonObject{{QStringLiteral("ok"), true},
                                             {QStringLiteral("labels"), QJsonArray{}}}));
}

AppModelHarness::~AppModelHarness() {
    // shutDown is awaited while the clients still exist, so its requests can finish.
    if (model)
        awaitTask(model->shutDown());
    // Then as the application quits: the model, then the clients it used and their network
    // managers (the members after this body). A request still on its way ends as its client or
    // its manager goes, and its task hears of it there and then.
    model.reset();
}

void AppModelHarness::makeWebAuthentication(std::chrono::milliseconds signInTimeLimit) {
    // The browser follows the first redirect and the desktop hands its target to the app.
    webAuthentication = std::make_unique<NativeWebAuthenticationSession>(
        [this](const QUrl &url) {
            openedURLs.append(url);
            // With browserCompletes off, the URL is reported as opened but never visited, so a
            // sign-in stays pending.
            if (!browserCompletes)
                return true;
            // The callback reaches the model only if one has been made.
            auto *browser = new FakeBrowser([this](const QString &callback) {
                if (model)
                    model->handleDeepLink(callback);
            });
            // Parented to the control-plane server, so it is deleted along with the harness.
            browser->setParent(&controlPlane);
            return browser->open(url);
        },
        signInTimeLimit);
}

void AppModelHarness::limitSignIn(std::chrono::milliseconds signInTimeLimit) {
    // The Supabase client is built on the web authentication object, so it is rebuilt along with
    // it.
    makeWebAuthentication(signInTimeLimit);
    makeClients(scaledDeadline(5s), PostgrestClient::defaultTimeout);
}

void AppModelHarness::makeClients(std::chrono::milliseconds controlPlaneTimeout,
                                  std::chrono::milliseconds gatewayTimeout) {
    makeSupabaseClient(gatewayTimeout);
    controlPlaneClient =
        std::make_unique<ControlPlaneClient>(environment, network, controlPlaneTimeout);
}

void AppModelHarness::makeSupabaseClient(std::chrono::milliseconds gatewayTimeout) {
    RealtimeTimings timings;
    // The 5ms reconnect and join-retry delays keep tests from waiting on reconnects; the timeout
    // is scaled to the machine.
    timings.heartbeatInterval = 10s;
    timings.timeout = scaledDeadline(2s);
    timings.reconnectDelay = 5ms;
    timings.joinRetryDelay = 5ms;
    supabase = std::make_unique<SupabaseClient>(
        environment, *webAuthentication, store,
        QString::fromLatin1(SupabaseClient::defaultStorageKey), timings, gatewayTimeout);
}

DesktopAppModel &AppModelHarness::makeModel(QProcessEnvironment processEnvironment) {
    // Each service pointer is borrowed from the harness, which outlives the model because the
    // destructor resets the model first.
    DesktopAppModel::Services services;
    services.supabaseClient = supabase.get();
    services.controlPlaneClient = controlPlaneClient.get();
    services.sparkleUpdater = updater.get();
    services.webAuthentication = webAuthentication.get();
    services.userDefaults = settings.get();
    services.processEnvironment = std::move(processEnvironment);
    services.durations = durations;
    services.dataDirectory = dataDirectory();
    // Pages are recorded instead of opened, and every open reports success.
    services.urlOpener = [this](const QUrl &url) {
        pagesOpened.append(url);
        return true;
    };
    model = std::make_unique<DesktopAppModel>(environment, std::move(services));
    return *model;
}

SupabaseSession AppModelHarness::storeSession() {
    SupabaseAuth &service = supabase->client()->auth();
    // Asks for the provider's authorize URL, with the app's callback as the redirect.
    const QUrl authorize = awaitTask(service.authorizationURL(
        QStringLiteral("google"), QStringLiteral("kestrevale://auth/callback"), QString()));
    QString callback;
    // The fake browser follows the redirects and hands over the callback location, whose "code" is
    // exchanged for a session.
    FakeBrowser browser([&](const QString &location) { callback = location; });
    browser.open(authorize);
    EXPECT_TRUE(waitUntil([&] { return !callback.isEmpty(); }));
    const QString code = QUrlQuery(QUrl(callback)).queryItemValue(QStringLiteral("code"));
    return awaitTask(service.exchangeCodeForSession(code));
}

void AppModelHarness::seedMailbox() {
    // One account, two threads made 5 and 10 minutes ago, one message in t1, one draft, and two
    // labels.
    gateway->setRows(QStringLiteral("linked_accounts"), {accountRow(QStringLiteral("acc-1"), 0)});
    gateway->setRows(QStringLiteral("gmail_threads"),
                     {threadRow(QStringLiteral("t1"), minutesBefore(5)),
                      threadRow(QStringLiteral("t2"), minutesBefore(10))});
    gateway->setRows(QStringLiteral("gmail_messages"),
                     {messageRow(QStringLiteral("m1"), QStringLiteral("t1"), minutesBefore(5))});
    gateway->setRows(QStringLiteral("drafts"), {draftRow(QStringLiteral("d1"), minutesBefore(1))});
    controlPlane.on(
        "POST", labelsPath(),
        FakeHttpReply::json(
            200, QJsonObject{{QStringLiteral("ok"), true},
                             {QStringLiteral("labels"),
                              QJsonArray{labelJson(QStringLiteral("L2"), QStringLiteral("acc-1"),
                                                   QStringLiteral("Receipts")),
                                         labelJson(QStringLiteral("L1"), QStringLiteral("acc-1"),
                                                   QStringLiteral("archive"))}}}));
}

bool AppModelHarness::lapseSignIn() {
    SupabaseAuth &authClient = supabase->client()->auth();
    // Two hours ahead (7200 seconds), the client treats its access token as expired and refreshes,
    // and the next token request is set to fail as an unknown refresh token.
    authClient.setClock([] { return QDateTime::currentDateTimeUtc().addSecs(7200); });
    auth.failNextToken(FakeHttpReply::json(
        400, QJsonObject{{QStringLiteral("code"), 400},
                         {QStringLiteral("error_code"), QStringLiteral("refresh_token_not_found")},
                         {QStringLiteral("msg"), QStringLiteral("Invalid Refresh Token")}}));
    awaitTask(model->refreshMailbox());
    // The real clock is restored; a true result means the model dropped its session.
    authClient.setClock([] { return QDateTime::currentDateTimeUtc(); });
    return !model->session();
}

bool AppModelHarness::signInAgain() {
    model->signIn();
    // Signing in is finished only once a session exists and the model no longer reports signing
    // in.
    return waitUntil([&] { return model->session() && !model->isSigningIn(); });
}

QString AppModelHarness::mailboxTopic() const {
    // Realtime topics are per user: a fixed prefix followed by the fake user's id.
    return QStringLiteral("realtime:mailbox:") + FakeAuthServer::User().id;
}

QString AppModelHarness::draftsTopic() const {
    return QStringLiteral("realtime:drafts:") + FakeAuthServer::User().id;
}

int AppModelHarness::snapshotReads() const {
    // Each read of the thread snapshot is one gateway request to gmail_threads.
    return int(gateway->requestsTo(QStringLiteral("gmail_threads")).size());
}

} // namespace kestrevale::testing
