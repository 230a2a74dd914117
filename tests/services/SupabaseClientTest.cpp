/*
 * Tests SupabaseClient's sign-in, session and sign-out behaviour against a fake auth server. The
 * first tests build clients directly to check how missing or odd settings are handled.
 * SignInHarness wires a NativeWebAuthenticationSession whose open callback goes through the
 * replaceable `browse`. By default, a FakeBrowser follows the sign-in page and hands the callback
 * to a "second instance" over SingleInstanceHandoff. The handoff's receiver offers each URL to the
 * waiting session first and keeps the rest as deep links. The shared `now` clock drives both the
 * server and the client, so tests can age tokens and flows. Cases cover end-to-end PKCE sign-in,
 * one refresh for concurrent callers, failing callbacks, cancellation, exchange of a deep-linked
 * code, and secret stores whose keyring refuses.
 */
#include "services/rest/SupabaseClient.h"
#include "platform/FallbackSecretStore.h"
#include "platform/MemorySecretStore.h"
#include "platform/SingleInstanceHandoff.h"
#include "services/DesktopError.h"
#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/auth/SupabaseAuthError.h"
#include "services/auth/WebAuthenticationSessionError.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"
#include "support/FakeAuthServer.h"
#include "support/FakeKeyring.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <future>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace supabase_client_test {

// Key under which the session JSON is stored; the tests expect the PKCE verifier under this key
// plus "-code-verifier".
const QString storageKey = QString::fromLatin1(SupabaseClient::defaultStorageKey);

// Either field may be absent, so each partly configured combination can be built.
DesktopEnvironment environmentFor(std::optional<QUrl> url, std::optional<QString> key) {
    DesktopEnvironment environment;
    environment.supabaseURL = std::move(url);
    environment.supabaseAnonKey = std::move(key);
    return environment;
}

// Each row lacks a usable URL or key. The client then exposes no inner client, every asynchronous
// operation fails as missing configuration, the browser is never opened, sign-out does nothing,
// and the auth stream has already ended.
TEST(SupabaseClient, WithoutBackendSettingsEveryOperationSaysSo) {
    const struct {
        const char *name;
        std::optional<QUrl> url;
        std::optional<QString> key;
    } cases[] = {
        {"URL without key", QUrl(QStringLiteral("https://project.supabase.co")), std::nullopt},
        {"URL with empty key", QUrl(QStringLiteral("https://project.supabase.co")), QString()},
        {"key without URL", std::nullopt, QStringLiteral("anon")},
    };
    for (const auto &row : cases) {
        MemorySecretStore store;
        QList<QUrl> opened;
        NativeWebAuthenticationSession web(
            [&](const QUrl &url) {
                opened.append(url);
                return true;
            },
            std::chrono::seconds(30));
        const SupabaseClient client(environmentFor(row.url, row.key), web, store);
        EXPECT_EQ(client.client(), nullptr) << row.name;

        // A generic lambda lets one check accept outcomes of differently typed tasks; `template`
        // is required because errorAs is a member template of a dependent type.
        const auto expectNotConfigured = [&](auto outcome) {
            ASSERT_TRUE(outcome->finished) << row.name;
            const auto error = outcome->template errorAs<DesktopError>();
            ASSERT_TRUE(error.has_value()) << row.name;
            EXPECT_EQ(error->kind(), DesktopError::Kind::missingConfiguration) << row.name;
            EXPECT_EQ(error->errorDescription(), QStringLiteral("Supabase is not configured."));
        };
        expectNotConfigured(runTask(client.restoreSession()));
        expectNotConfigured(runTask(client.currentSession()));
        expectNotConfigured(runTask(client.session(QStringLiteral("code"))));
        expectNotConfigured(runTask(client.signInWithGoogle()));
        // `opened` would record any URL the web session was asked to open, so staying empty shows
        // that sign-in failed before reaching the browser.
        EXPECT_TRUE(opened.isEmpty()) << row.name;

        client.signOut();
        const auto stream = client.authStateStream();
        EXPECT_TRUE(stream->hasEnded());
        // An ended stream answers next() with nullopt at once instead of waiting for an event.
        EXPECT_EQ(awaitTask(stream->next()), std::nullopt) << row.name;
    }
}

// Only an empty key counts as missing: a key of spaces is accepted and kept as given, untrimmed.
TEST(SupabaseClient, AKeyOfSpacesStillCountsAsConfigured) {
    MemorySecretStore store;
    NativeWebAuthenticationSession web([](const QUrl &) { return true; }, std::chrono::seconds(30));
    const SupabaseClient client(
        environmentFor(QUrl(QStringLiteral("https://project.supabase.co")), QStringLiteral("  ")),
        web, store);
    ASSERT_NE(client.client(), nullptr);
    EXPECT_EQ(client.client()->publicKey(), QStringLiteral("  "));
    EXPECT_EQ(client.client()->supabaseURL(), QUrl(QStringLiteral("https://project.supabase.co")));
    // Nothing stored: nothing to renew, no request.
    EXPECT_EQ(awaitTask(client.restoreSession()), std::nullopt);
}

// The application as far as sign-in goes: the backend data layer, the browser flow, the
// single-instance hand-off through which the desktop delivers our links, and a fake browser
// that follows the sign-in page's redirect and launches "a second instance" with the callback.
class SignInHarness : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        // The server reads the same `now` that makeClient installs as the client's clock, so
        // moving it ages sessions and flows on both sides together.
        server.setNow([this] { return now; });
        ASSERT_TRUE(socketDirectory.isValid());
        ASSERT_TRUE(handoff.listen());
        QObject::connect(&handoff, &SingleInstanceHandoff::urlReceived, &handoff,
                         [this](const QString &url) {
                             // deliverCallback returns false when no flow is waiting or the URL is
                             // not its callback; such URLs are kept as deep links for the tests to
                             // inspect.
                             if (!web.deliverCallback(url))
                                 deepLinks.append(url);
                         });
    }

    // Called from each test rather than SetUp so the test can choose the secret store; the ASSERT
    // returns from this helper only, so later steps of the test still run.
    void makeClient(SecretStore &secrets) {
        client = std::make_unique<SupabaseClient>(environmentFor(server.url(), server.publicKey()),
                                                  web, secrets);
        ASSERT_NE(client->client(), nullptr);
        client->client()->auth().setClock(
            [this] { return QDateTime::fromSecsSinceEpoch(now, Qt::UTC); });
    }

    // What the desktop does with a link of our scheme: start the app with it, which hands it to
    // the running instance and exits. Runs off this thread, like another process.
    void launchSecondInstance(const QString &url) {
        // std::async with launch::async runs the hand-off on another thread, as another process
        // would. A future from std::async waits for its task when destroyed. pendingLaunches is
        // declared after handoff, so it is destroyed first and any pending hand-off finishes while
        // handoff still exists.
        pendingLaunches.push_back(
            std::async(std::launch::async, [name = handoff.socketName(), url] {
                return SingleInstanceHandoff::handOff(name, url);
            }));
    }

    // Seconds since the epoch; tests move it forward to expire sessions or flows.
    qint64 now = 1'750'000'000;
    FakeAuthServer server;
    QTemporaryDir socketDirectory;
    // A socket path inside a fresh temporary directory, so each test's hand-off channel is its
    // own.
    SingleInstanceHandoff handoff{socketDirectory.filePath(QStringLiteral("handoff"))};
    // Sign-in pages the "browser" was asked to open; what it does with them is set per test.
    std::function<void(const QUrl &)> browse = [this](const QUrl &url) { browser.open(url); };
    FakeBrowser browser{[this](const QString &callback) { launchSecondInstance(callback); }};
    // The open callback always reports success; what actually happens to the URL is decided by
    // `browse`.
    NativeWebAuthenticationSession web{[this](const QUrl &url) {
                                           browse(url);
                                           return true;
                                       },
                                       std::chrono::seconds(30)};
    QStringList deepLinks;
    std::vector<std::future<bool>> pendingLaunches;
    MemorySecretStore store;
    std::unique_ptr<SupabaseClient> client;
};

TEST_F(SignInHarness, SignsInEndToEndRefreshesOnceForParallelCallersAndSignsOut) {
    makeClient(store);
    const auto stream = client->authStateStream();
    // Before sign-in, the first event is the initial state with no session.
    EXPECT_EQ(awaitTask(stream->next()),
              (AuthStateChange{AuthChangeEvent::initialSession, std::nullopt}));

    const SupabaseSession session = awaitTask(client->signInWithGoogle());

    // The sign-in page: Google, our scopes, our callback address, the challenge of our verifier.
    ASSERT_EQ(browser.opened().size(), 1);
    const QUrlQuery authorize(browser.opened().first());
    EXPECT_EQ(browser.opened().first().path(), QStringLiteral("/auth/v1/authorize"));
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("provider")), QStringLiteral("google"));
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("scopes"), QUrl::FullyDecoded),
              QStringLiteral("openid email profile"));
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded),
              QStringLiteral("kestrevale://auth/callback"));
    // The server saw the same code challenge that the authorize URL carried, which ties the later
    // PKCE grant to this flow's verifier.
    EXPECT_EQ(server.lastCodeChallenge(),
              authorize.queryItemValue(QStringLiteral("code_challenge")));
    // The callback went to the waiting flow, not to the deep-link handler.
    EXPECT_TRUE(deepLinks.isEmpty());
    // get() waits for each hand-off thread and checks that it reached the running instance.
    for (auto &launch : pendingLaunches)
        EXPECT_TRUE(launch.get());

    EXPECT_EQ(server.pkceGrants(), 1);
    EXPECT_EQ(session.user.id, QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012"));
    EXPECT_EQ(decodeJson<SupabaseSession>(*store.value(storageKey)), session);
    // The verifier is removed once the code has been exchanged; only the session remains stored.
    EXPECT_FALSE(store.contains(storageKey + QStringLiteral("-code-verifier")));
    EXPECT_EQ(awaitTask(stream->next()), (AuthStateChange{AuthChangeEvent::signedIn, session}));
    EXPECT_EQ(awaitTask(client->currentSession()), session);

    // Near expiry, three callers at once: one refresh, one new session for all.
    now = *session.expiresAt - 10;
    auto first = startTask(client->currentSession());
    auto second = startTask(client->currentSession());
    auto third = startTask(client->currentSession());
    ASSERT_TRUE(waitUntil([&] { return first->finished && second->finished && third->finished; }));
    EXPECT_EQ(server.refreshGrants(), 1);
    ASSERT_TRUE(first->value && *first->value);
    const SupabaseSession renewed = **first->value;
    EXPECT_NE(renewed.accessToken, session.accessToken);
    EXPECT_EQ(second->value, first->value);
    EXPECT_EQ(third->value, first->value);
    EXPECT_EQ(decodeJson<SupabaseSession>(*store.value(storageKey)), renewed);
    EXPECT_EQ(awaitTask(stream->next()),
              (AuthStateChange{AuthChangeEvent::tokenRefreshed, renewed}));

    // signOut is not awaited, so the test waits for the server to record the logout. It then
    // expects the stored session removed, the refresh token revoked and a signedOut event.
    client->signOut();
    ASSERT_TRUE(waitUntil([&] { return server.logouts() == 1; }));
    EXPECT_FALSE(store.contains(storageKey));
    EXPECT_FALSE(server.isRefreshTokenActive(renewed.refreshToken));
    EXPECT_EQ(awaitTask(stream->next()),
              (AuthStateChange{AuthChangeEvent::signedOut, std::nullopt}));
    EXPECT_EQ(awaitTask(client->currentSession()), std::nullopt);
}

// Each row's "browser" ignores the sign-in page and hands off a crafted callback.
// error_description is preferred to error, an error beats a present code, errors in the fragment
// count too, and a missing or empty code has its own message. No row reaches the token exchange,
// so pkceGrants stays 0.
TEST_F(SignInHarness, BadCallbacksFailTheSignIn) {
    makeClient(store);
    const struct {
        const char *name;
        const char *callback;
        const char *message;
    } cases[] = {
        {"error",
         "kestrevale://auth/callback?error=access_denied&error_description=User%20said%20no",
         "User said no"},
        {"error and code", "kestrevale://auth/callback?code=abc&error=access_denied",
         "access_denied"},
        {"error in the fragment", "kestrevale://auth/callback#error=server_error", "server_error"},
        {"no code", "kestrevale://auth/callback?state=1",
         "Sign-in callback did not include an auth code."},
        {"empty code",
         "kestrevale://auth/callback?code=", "Sign-in callback did not include an auth code."},
    };
    for (const auto &row : cases) {
        // The "browser" answers the sign-in page with a crafted callback.
        browse = [this, callback = QString::fromUtf8(row.callback)](const QUrl &) {
            launchSecondInstance(callback);
        };
        auto outcome = runTask(client->signInWithGoogle());
        ASSERT_TRUE(outcome->finished) << row.name;
        const auto error = outcome->errorAs<SupabaseAuthError>();
        ASSERT_TRUE(error.has_value()) << row.name;
        EXPECT_EQ(describe(*error), QString::fromUtf8(row.message)) << row.name;
        EXPECT_FALSE(store.contains(storageKey)) << row.name;
    }
    EXPECT_EQ(server.pkceGrants(), 0);
}

TEST_F(SignInHarness, TheServiceRefusingTheSignInComesBackAsItsError) {
    makeClient(store);
    // The service writes spaces as "+"; a "+", "&" or "=" of the text must survive too.
    const QString description = QStringLiteral("Unverified email with provider: a+b & c=d, né");
    // The description's "+", "&", "=" and non-ASCII character must come back unchanged in the
    // error message, alongside the separate error code.
    server.failNextAuthorize(QStringLiteral("access_denied"), QStringLiteral("provider_error"),
                             description);
    auto outcome = runTask(client->signInWithGoogle());
    const auto error = outcome->errorAs<SupabaseAuthError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), description);
    EXPECT_EQ(error->errorCode(), QStringLiteral("provider_error"));
    EXPECT_FALSE(store.contains(storageKey));
}

TEST_F(SignInHarness, LinksOfAnotherSchemeGoToTheDeepLinkHandler) {
    makeClient(store);
    bool sentForeign = false;
    // The foreign link is handed off before the real flow starts. The session refuses it, so it
    // must end up in deepLinks while the real callback still completes the sign-in.
    browse = [&](const QUrl &url) {
        launchSecondInstance(QStringLiteral("otherapp://auth/callback?code=abc"));
        sentForeign = true;
        browser.open(url);
    };
    const SupabaseSession session = awaitTask(client->signInWithGoogle());
    EXPECT_TRUE(sentForeign);
    // The two hand-offs travel on connections of their own: the foreign one may arrive last.
    EXPECT_TRUE(waitUntil([&] { return !deepLinks.isEmpty(); }));
    EXPECT_EQ(deepLinks, QStringList{QStringLiteral("otherapp://auth/callback?code=abc")});
    EXPECT_EQ(decodeJson<SupabaseSession>(*store.value(storageKey)), session);
}

TEST_F(SignInHarness, CancellingTheSignInIsTheCallersToWord) {
    makeClient(store);
    // Nothing is opened, so the flow waits until the test cancels it.
    browse = [](const QUrl &) {};
    auto outcome = startTask(client->signInWithGoogle());
    ASSERT_TRUE(waitUntil([&] { return web.isWaiting(); }));
    web.cancel();
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    EXPECT_EQ(outcome->errorAs<WebAuthenticationSessionError>()->code(),
              WebAuthenticationSessionError::Code::canceledLogin);
    // For a cancelled login, userFacingMessage returns the fallback text the caller passed.
    EXPECT_EQ(NativeWebAuthenticationSession::userFacingMessage(
                  outcome->error, QStringLiteral("Sign-in cancelled.")),
              QStringLiteral("Sign-in cancelled."));
}

TEST_F(SignInHarness, ExchangeOfACodeFromADeepLinkReportsTheServiceError) {
    makeClient(store);
    // A sign-in whose browser flow was given up and whose callback arrives later by deep link:
    // the model exchanges the code itself, with the verifier stored when the sign-in began.
    const auto abandonedSignIn = [&] {
        QString callback;
        browse = [&](const QUrl &url) {
            auto *catcher =
                new FakeBrowser([&](const QString &location) { callback = location; }, &handoff);
            catcher->open(url);
        };
        auto flow = startTask(client->signInWithGoogle());
        EXPECT_TRUE(waitUntil([&] { return !callback.isEmpty(); }));
        web.cancel();
        EXPECT_TRUE(waitUntil([&] { return flow->finished; }));
        return QUrlQuery(QUrl(callback)).queryItemValue(QStringLiteral("code"));
    };

    const struct {
        const char *name;
        std::function<QString(const QString &code)> prepare;
        int status;
    } cases[] = {
        {"server error",
         [&](const QString &code) {
             // The next token request is answered with status 500, and the code itself is left
             // valid.
             server.failNextToken(FakeHttpReply::status(500));
             return code;
         },
         500},
        {"empty code", [](const QString &) { return QString(); }, 400},
        {"wrong verifier",
         [&](const QString &code) {
             // Overwrites the stored verifier with one that does not match the flow's challenge.
             awaitTask(
                 store.write(storageKey + QStringLiteral("-code-verifier"), QByteArray(86, 'v')));
             return code;
         },
         400},
        {"unknown code", [](const QString &) { return QStringLiteral("not-a-code"); }, 404},
        {"expired flow",
         [&](const QString &code) {
             // Moves the shared clock 301 seconds forward; the server is expected to answer 422
             // for the expired flow.
             now += 301;
             return code;
         },
         422},
    };
    for (const auto &row : cases) {
        const QString code = row.prepare(abandonedSignIn());
        auto outcome = runTask(client->session(code));
        const auto error = outcome->errorAs<SupabaseAuthError>();
        ASSERT_TRUE(error.has_value()) << row.name;
        EXPECT_EQ(error->httpStatus(), row.status) << row.name;
        // No failing exchange may leave a session in the store.
        EXPECT_FALSE(store.contains(storageKey)) << row.name;
    }

    // And one that works.
    const SupabaseSession session = awaitTask(client->session(abandonedSignIn()));
    EXPECT_EQ(decodeJson<SupabaseSession>(*store.value(storageKey)), session);
}

TEST_F(SignInHarness, WithoutAKeyringSignInStillWorksForThisRunAndSaysSoOnce) {
    auto keyring = std::make_unique<FakeKeyring>();
    // A refusing keyring makes FallbackSecretStore fall back; sign-in must still work for this
    // run, with the unavailable notice raised exactly once.
    keyring->setRefusing(true);
    QTemporaryDir settingsDirectory;
    QSettings settings(settingsDirectory.filePath(QStringLiteral("settings.ini")),
                       QSettings::IniFormat);
    FallbackSecretStore secrets(std::move(keyring), settings);
    QSignalSpy notices(&secrets, &FallbackSecretStore::noticeRaised);
    makeClient(secrets);

    const SupabaseSession session = awaitTask(client->signInWithGoogle());
    EXPECT_EQ(awaitTask(client->currentSession()), session);
    EXPECT_FALSE(secrets.usesKeyring());
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), FallbackSecretStore::unavailableNotice());

    client->signOut();
    ASSERT_TRUE(waitUntil([&] { return server.logouts() == 1; }));
    EXPECT_EQ(awaitTask(client->currentSession()), std::nullopt);
    // Sign-out on the fallback store must not raise the notice a second time.
    EXPECT_EQ(notices.count(), 1);
}

TEST_F(SignInHarness, ASignOutTheKeyringCannotCarryOutStillHoldsAtTheNextStart) {
    FakeKeyring keyring;
    QTemporaryDir settingsDirectory;
    const QString settingsPath = settingsDirectory.filePath(QStringLiteral("settings.ini"));
    // One run of the app: its settings, its secret store over the desktop's keyring, its data
    // layer.
    struct Run {
        QSettings settings;
        FallbackSecretStore secrets;
        // settings is declared before secrets, so it is constructed first and is ready when
        // secrets receives it.
        Run(const QString &path, const FakeKeyring &keyring)
            : settings(path, QSettings::IniFormat), secrets(keyring.reopened(), settings) {}
    };

    auto run = std::make_unique<Run>(settingsPath, keyring);
    makeClient(run->secrets);
    awaitTask(client->signInWithGoogle());
    // From here the keyring refuses removals: sign-out still ends the session for this run, but
    // the keyring keeps the stored entry.
    keyring.setRefusingRemovals(true);
    client->signOut();
    ASSERT_TRUE(waitUntil([&] { return server.logouts() == 1; }));
    EXPECT_EQ(awaitTask(client->currentSession()), std::nullopt);
    ASSERT_TRUE(keyring.secrets().contains(storageKey)) << "the keyring kept the session";

    // Each pass simulates a restart. The old client is destroyed before the Run whose store it
    // references, and a new Run reopens the same settings file and keyring. The session must never
    // be restored; the keyring entry disappears only once removals are allowed again.
    for (const bool keyringRemoves : {false, true}) {
        SCOPED_TRACE(keyringRemoves ? "the keyring removes again" : "the keyring still refuses");
        keyring.setRefusingRemovals(!keyringRemoves);
        client.reset();
        run = std::make_unique<Run>(settingsPath, keyring);
        makeClient(run->secrets);
        EXPECT_EQ(awaitTask(client->restoreSession()), std::nullopt);
        EXPECT_EQ(keyring.secrets().contains(storageKey), !keyringRemoves);
    }
    // The client is a fixture member that outlives the local run, so it must be released before
    // run's secret store goes away.
    client.reset();
}

} // namespace supabase_client_test
