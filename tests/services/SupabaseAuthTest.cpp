/*
 * Tests the Supabase auth client against the fake auth server set up by AuthFixture. It covers
 * PKCE helpers, the rule for where credentials may be sent, the authorize URL and code exchange,
 * error and session parsing, refresh, sign-out, restore from storage, automatic refresh ticks and
 * AuthStateStream. The fixture's now serves as the client's clock, and expiry times derive from
 * it, so tests move now to put a session inside or outside a refresh margin. The session sits in
 * store under storageKey and the PKCE verifier under a derived key. awaitTask takes plain results,
 * runTask captures failing outcomes, and startTask runs several calls at once.
 */
#include "AuthTestSupport.h"

#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"
#include "services/ProtectedTransport.h"
#include "services/auth/AuthStateStream.h"
#include "services/auth/Pkce.h"
#include "services/auth/SupabaseAuthError.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"

#include <QSignalSpy>
#include <QUrlQuery>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace supabase_auth_test {

// 86 unpadded base64url characters encode 64 random bytes (512 bits need ceil(512/6) = 86
// characters); two calls must differ.
TEST(Pkce, VerifierIsLongRandomBase64UrlAndChallengeIsItsHash) {
    const QString first = Pkce::generateVerifier();
    EXPECT_EQ(first.size(), 86);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(first).hasMatch());
    EXPECT_NE(first, Pkce::generateVerifier());
    // Computed independently (Python's hashlib and base64).
    EXPECT_EQ(Pkce::challenge(QStringLiteral("dBjftJeZ4CVP-mJ92K9U6GfxTyfLqBtEk8yHQ8iwa0s")),
              QStringLiteral("rxM13HWkoDDe4F-9z7L1BVxUUQPVEJyN95_vvY3s9O8"));
}

// HTTPS is allowed for any host, while plain HTTP is allowed only for loopback: any 127.x address,
// localhost in any case, and ::1. A private address, a host merely starting with localhost, or an
// uppercase HTTP scheme to a remote host are all refused.
TEST(ProtectedTransport, CredentialsTravelEncryptedOrStayOnThisMachine) {
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://project.supabase.co", true},
        {"http://127.0.0.1:54321", true},
        {"http://127.8.9.10", true},
        {"http://localhost:3000", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:3000", true},
        {"http://project.supabase.co", false},
        {"http://10.0.0.2", false},
        {"HTTP://example.com", false},
        {"http://localhost.example.com", false},
    };
    for (const auto &row : cases)
        EXPECT_EQ(allowsCredentials(QUrl(QString::fromLatin1(row.url))), row.allowed) << row.url;

    // The requiring form throws a requestFailed DesktopError naming the host instead of returning
    // false; reaching ADD_FAILURE means it let the call through.
    try {
        requireProtectedTransport(QUrl(QStringLiteral("http://project.supabase.co/auth/v1/token")));
        ADD_FAILURE() << "plain HTTP to a remote host was allowed";
    } catch (const DesktopError &error) {
        EXPECT_EQ(error.kind(), DesktopError::Kind::requestFailed);
        EXPECT_TRUE(error.message().contains(QStringLiteral("project.supabase.co")));
    }
}

using SupabaseAuthTest = AuthFixture;

// Building the URL must also store a fresh verifier, whose challenge then appears in the query.
TEST_F(SupabaseAuthTest, AuthorizationUrlCarriesTheChallengeOfTheStoredVerifier) {
    const QUrl url = awaitTask(auth->authorizationURL(QStringLiteral("google"),
                                                      QStringLiteral("kestrevale://auth/callback"),
                                                      QStringLiteral("openid email profile")));
    const auto verifier = store.value(storageKey + QStringLiteral("-code-verifier"));
    ASSERT_TRUE(verifier.has_value());

    EXPECT_EQ(url.path(), QStringLiteral("/auth/v1/authorize"));
    // Checked on the fully encoded form: spaces in scopes must be %20, not '+', and ':' and '/' in
    // redirect_to are percent-encoded.
    const QString encoded = url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.contains(QStringLiteral("scopes=openid%20email%20profile")))
        << qPrintable(encoded);
    EXPECT_TRUE(encoded.contains(QStringLiteral("redirect_to=kestrevale%3A%2F%2Fauth%2Fcallback")))
        << qPrintable(encoded);
    const QUrlQuery query(url);
    QStringList names;
    for (const auto &item : query.queryItems())
        names.append(item.first);
    // Both the names and their order in the query are fixed.
    EXPECT_EQ(names, (QStringList{"provider", "scopes", "redirect_to", "code_challenge",
                                  "code_challenge_method"}));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("provider")), QStringLiteral("google"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge")),
              Pkce::challenge(QString::fromLatin1(*verifier)));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")),
              QStringLiteral("s256"));
}

// The code comes from following the authorize URL on the fake server. A successful exchange stores
// the session, removes the verifier and emits exactly one signedIn; expiresAt is now plus the
// 3600-second lifetime.
TEST_F(SupabaseAuthTest, ExchangeStoresTheSessionAndUsesTheVerifierOnce) {
    QSignalSpy changes(auth.get(), &SupabaseAuth::sessionChanged);
    const QUrl url = awaitTask(auth->authorizationURL(
        QStringLiteral("google"), QStringLiteral("kestrevale://auth/callback"), QString()));
    const QString code = codeFromAuthorize(url);
    ASSERT_FALSE(code.isEmpty());

    const SupabaseSession session = awaitTask(auth->exchangeCodeForSession(code));
    EXPECT_EQ(session.user.id, QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012"));
    EXPECT_EQ(session.user.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(session.expiresIn, 3600);
    EXPECT_EQ(session.expiresAt, now + 3600);
    EXPECT_EQ(session.tokenType, QStringLiteral("bearer"));
    EXPECT_EQ(storedSession(), session);
    EXPECT_FALSE(store.contains(storageKey + QStringLiteral("-code-verifier")));

    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<AuthChangeEvent>(), AuthChangeEvent::signedIn);

    // With no session yet, the token request uses the public key both as apikey and as the bearer
    // token, and grant_type travels in the query string.
    const FakeHttpRequest sent = server.http().lastRequest();
    EXPECT_EQ(sent.header("apikey"), server.publicKey().toUtf8());
    EXPECT_EQ(sent.header("authorization"), "Bearer " + server.publicKey().toUtf8());
    EXPECT_EQ(sent.header("x-supabase-api-version"), "2024-01-01");
    EXPECT_EQ(sent.rawQuery, "grant_type=pkce");
}

// Turns a captured exception into a SupabaseAuthError when it is one; any other exception type
// gives nullopt.
std::optional<SupabaseAuthError> authErrorOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const SupabaseAuthError &failure) {
        return failure;
    } catch (...) {
        return std::nullopt;
    }
}

// Whatever the failure, the verifier is spent, no session is stored and no change is announced.
TEST_F(SupabaseAuthTest, FailedExchangesStoreNothingAndSpendTheVerifier) {
    enum class Setup { wrongVerifier, unknownCode, expiredFlow, serverError };
    const struct {
        const char *name;
        Setup setup;
        int status;
        const char *code;
        const char *message;
    } cases[] = {
        {"wrong verifier", Setup::wrongVerifier, 400, "bad_code_verifier",
         "code challenge does not match previously saved code verifier"},
        {"unknown code", Setup::unknownCode, 404, "flow_state_not_found",
         "invalid flow state, no valid flow state found"},
        {"expired flow", Setup::expiredFlow, 422, "flow_state_expired",
         "invalid flow state, flow state has expired"},
        {"server error", Setup::serverError, 500, "",
         "The sign-in service failed with status 500."},
    };
    for (const auto &row : cases) {
        QSignalSpy changes(auth.get(), &SupabaseAuth::sessionChanged);
        const QUrl url = awaitTask(auth->authorizationURL(
            QStringLiteral("google"), QStringLiteral("kestrevale://auth/callback"), QString()));
        QString code = codeFromAuthorize(url);
        switch (row.setup) {
        case Setup::wrongVerifier:
            // Replacing the stored verifier with 60 'x' characters makes the challenge sent
            // earlier not match.
            awaitTask(store.write(auth->codeVerifierKey(), QByteArray(60, 'x')));
            break;
        case Setup::unknownCode:
            // A code the server never issued.
            code = QStringLiteral("00000000-0000-0000-0000-000000000000");
            break;
        case Setup::expiredFlow:
            // Moves the clock 301 seconds on, past the flow's lifetime on the fake server.
            now += 301;
            break;
        case Setup::serverError:
            // An HTML error body yields no error code and the generic message carrying the status.
            server.failNextToken(
                FakeHttpReply::status(500, "<html>upstream down</html>", "text/html"));
            break;
        }
        auto outcome = runTask(auth->exchangeCodeForSession(code));
        ASSERT_TRUE(outcome->finished) << row.name;
        const auto error = authErrorOf(outcome->error);
        ASSERT_TRUE(error.has_value()) << row.name;
        EXPECT_EQ(error->httpStatus(), row.status) << row.name;
        EXPECT_EQ(error->errorCode(), QString::fromLatin1(row.code)) << row.name;
        EXPECT_EQ(error->message(), QString::fromLatin1(row.message)) << row.name;
        EXPECT_FALSE(storedSession().has_value()) << row.name;
        EXPECT_FALSE(store.contains(auth->codeVerifierKey())) << row.name;
        EXPECT_EQ(changes.count(), 0) << row.name;
    }
}

// Codes come from a string "code", from "error_code" when "code" is numeric, from "error", or from
// the header argument. Messages come from "message", "msg" or "error_description". With no
// message, the text falls back to the status, here 422.
TEST(SupabaseAuthError, ReadsEveryErrorShapeOfTheService) {
    const struct {
        const char *body;
        const char *header;
        const char *code;
        const char *message;
    } cases[] = {
        {R"({"code":"flow_state_expired","message":"flow state has expired"})",
         "flow_state_expired", "flow_state_expired", "flow state has expired"},
        {R"({"code":422,"error_code":"flow_state_expired","msg":"expired","error_id":"x"})", "",
         "flow_state_expired", "expired"},
        {R"({"error":"invalid_grant","error_description":"Invalid Refresh Token"})", "",
         "invalid_grant", "Invalid Refresh Token"},
        {R"({"message":"Invalid API key"})", "", "", "Invalid API key"},
        {"not json", "", "", "The sign-in service failed with status 422."},
        {"", "session_not_found", "session_not_found",
         "The sign-in service failed with status 422."},
    };
    for (const auto &row : cases) {
        const SupabaseAuthError error = SupabaseAuthError::fromReply(422, row.body, row.header);
        EXPECT_EQ(error.httpStatus(), 422);
        EXPECT_EQ(error.errorCode(), QString::fromLatin1(row.code)) << row.body;
        EXPECT_EQ(error.message(), QString::fromLatin1(row.message)) << row.body;
        // what() must give the same text as message().
        EXPECT_EQ(QString::fromUtf8(error.what()), error.message());
    }
}

// Lifetimes are cut to whole seconds: 59.5 becomes 59, and with no expires_at the expiry is now +
// 59. Text or non-finite lifetimes, a missing refresh token, a null user and a non-UUID id fail
// with a JsonDecodingError naming the key path. User ids are lowercased and a missing email stays
// nullopt.
TEST_F(SupabaseAuthTest, SessionRepliesAreReadStrictlyAndNormalised) {
    const QJsonObject user{
        {QStringLiteral("id"), QStringLiteral("8D5F7C1E-2B4A-4F0E-9A1D-3C6B7E8F9012")}};
    const QJsonObject base{{QStringLiteral("access_token"), QStringLiteral("at")},
                           {QStringLiteral("refresh_token"), QStringLiteral("rt")},
                           {QStringLiteral("token_type"), QStringLiteral("bearer")},
                           {QStringLiteral("expires_in"), 59.5},
                           {QStringLiteral("user"), user}};
    // Passing an undefined value removes the key instead of setting it.
    const auto with = [&base](const char *key, const QJsonValue &value) {
        QJsonObject changed = base;
        if (value.isUndefined())
            changed.remove(QLatin1StringView(key));
        else
            changed.insert(QLatin1StringView(key), value);
        return changed;
    };

    struct Row {
        const char *name;
        QJsonObject reply;
        std::optional<qint64> expiresAt;
        const char *failingKey;
    };
    const Row cases[] = {
        {"fractions are cut, missing expiry is now plus lifetime", base, now + 59, nullptr},
        {"fractional expiry time", with("expires_at", 1750000099.9), 1750000099, nullptr},
        {"lifetime as text", with("expires_in", QStringLiteral("60")), std::nullopt, "expires_in"},
        {"lifetime not finite", with("expires_in", 1e300 * 1e300), std::nullopt, "expires_in"},
        {"no refresh token", with("refresh_token", QJsonValue::Undefined), std::nullopt,
         "refresh_token"},
        {"no user", with("user", QJsonValue::Null), std::nullopt, "user"},
        {"user id not a UUID",
         with("user", QJsonObject{{QStringLiteral("id"), QStringLiteral("user-1")}}), std::nullopt,
         "user.id"},
    };
    for (const Row &row : cases) {
        // Despite its name, failNextToken here queues the reply the next token request receives,
        // successful or not.
        server.failNextToken(FakeHttpReply::json(200, row.reply));
        auto outcome = runTask(auth->exchangeCodeForSession(QStringLiteral("code")));
        ASSERT_TRUE(outcome->finished) << row.name;
        if (row.failingKey) {
            const auto error = outcome->errorAs<JsonDecodingError>();
            ASSERT_TRUE(error.has_value()) << row.name;
            EXPECT_EQ(error->path(), QString::fromLatin1(row.failingKey)) << row.name;
            continue;
        }
        ASSERT_TRUE(outcome->value.has_value()) << row.name;
        EXPECT_EQ(outcome->value->expiresIn, 59) << row.name;
        EXPECT_EQ(outcome->value->expiresAt, row.expiresAt) << row.name;
        EXPECT_EQ(outcome->value->user.id, QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012"));
        EXPECT_EQ(outcome->value->user.email, std::nullopt);
    }
}

// Ten seconds before expiry lies inside the refresh margin. Three concurrent callers must share
// one refresh grant and one tokenRefreshed event, the old refresh token must be revoked, and the
// new expiry is now + 3600.
TEST_F(SupabaseAuthTest, ParallelCallersNearExpiryShareOneRefresh) {
    const SupabaseSession original = signIn();
    QSignalSpy changes(auth.get(), &SupabaseAuth::sessionChanged);
    now = *original.expiresAt - 10;

    auto first = startTask(auth->session());
    auto second = startTask(auth->session());
    auto third = startTask(auth->session());
    ASSERT_TRUE(waitUntil([&] { return first->finished && second->finished && third->finished; }));

    EXPECT_EQ(server.refreshGrants(), 1);
    ASSERT_TRUE(first->value && *first->value);
    const SupabaseSession renewed = **first->value;
    EXPECT_NE(renewed.accessToken, original.accessToken);
    EXPECT_NE(renewed.refreshToken, original.refreshToken);
    EXPECT_EQ(renewed.expiresAt, now + 3600);
    EXPECT_EQ(second->value, first->value);
    EXPECT_EQ(third->value, first->value);
    EXPECT_EQ(storedSession(), renewed);
    EXPECT_FALSE(server.isRefreshTokenActive(original.refreshToken));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<AuthChangeEvent>(), AuthChangeEvent::tokenRefreshed);

    // Fresh again: no further request.
    EXPECT_EQ(awaitTask(auth->session()), renewed);
    EXPECT_EQ(server.refreshGrants(), 1);
}

// With 30 seconds left the session is returned unchanged; with 29 left it is refreshed, so the
// margin triggers below 30 seconds.
TEST_F(SupabaseAuthTest, SessionWithMoreThanTheMarginLeftIsUsedAsItIs) {
    const SupabaseSession original = signIn();
    now = *original.expiresAt - 30;
    EXPECT_EQ(awaitTask(auth->session()), original);
    now = *original.expiresAt - 29;
    EXPECT_NE(awaitTask(auth->session()), original);
    EXPECT_EQ(server.refreshGrants(), 1);
}

// After this client's refresh the old refresh token is spent. A second client holding the old
// session gets refresh_token_already_used, so it clears its store and emits signedOut, and later
// reads return no session.
TEST_F(SupabaseAuthTest, ARefreshTokenSpentElsewhereSignsOut) {
    const SupabaseSession original = signIn();
    now = *original.expiresAt - 10;
    awaitTask(auth->session());
    ASSERT_EQ(server.refreshGrants(), 1);

    // Another copy of the app still holds the old session and tries its spent refresh token.
    MemorySecretStore otherStore;
    awaitTask(otherStore.write(storageKey, encodeJsonBytes(original)));
    SupabaseAuth other(SupabaseAuthSettings{.supabaseURL = server.url(),
                                            .publicKey = server.publicKey(),
                                            .storageKey = storageKey,
                                            .autoRefreshToken = false},
                       otherStore, network);
    // The second client shares the fixture clock, so it too sees the session as ten seconds from
    // expiry.
    other.setClock([this] { return QDateTime::fromSecsSinceEpoch(now, Qt::UTC); });
    QSignalSpy changes(&other, &SupabaseAuth::sessionChanged);

    auto outcome = runTask(other.session());
    const auto error = authErrorOf(outcome->error);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorCode(), QStringLiteral("refresh_token_already_used"));
    EXPECT_FALSE(otherStore.contains(storageKey));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<AuthChangeEvent>(), AuthChangeEvent::signedOut);
    EXPECT_EQ(awaitTask(other.session()), std::nullopt);
}

// A 503 reply and a dropped connection are treated as temporary: the stored session stays, no
// event is sent, and the next call refreshes and emits one event.
TEST_F(SupabaseAuthTest, TransientRefreshFailuresKeepTheSession) {
    const SupabaseSession original = signIn();
    now = *original.expiresAt - 10;
    QSignalSpy changes(auth.get(), &SupabaseAuth::sessionChanged);

    server.failNextToken(FakeHttpReply::json(503, QByteArray(R"({"message":"try later"})")));
    auto unavailable = runTask(auth->session());
    ASSERT_TRUE(authErrorOf(unavailable->error).has_value());

    // Qt sends a request once more when its connection dies before any reply byte.
    server.failNextToken(FakeHttpReply::resetConnection());
    server.failNextToken(FakeHttpReply::resetConnection());
    auto dropped = runTask(auth->session());
    ASSERT_TRUE(dropped->errorAs<NetworkTransportError>().has_value());

    EXPECT_EQ(storedSession(), original);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(awaitTask(auth->session()).has_value());
    EXPECT_EQ(changes.count(), 1);
}

// Signing out clears the store and emits signedOut with no session, then posts a local-scope
// logout bearing the old access token. A second sign-out finds nothing stored and sends no
// request.
TEST_F(SupabaseAuthTest, SignOutClearsTheSessionFirstAndRevokesIt) {
    const SupabaseSession session = signIn();
    QSignalSpy changes(auth.get(), &SupabaseAuth::sessionChanged);
    awaitTask(auth->signOut());

    EXPECT_FALSE(storedSession().has_value());
    EXPECT_EQ(awaitTask(auth->session()), std::nullopt);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<AuthChangeEvent>(), AuthChangeEvent::signedOut);
    EXPECT_FALSE(changes.at(0).at(1).value<std::optional<SupabaseSession>>().has_value());

    const FakeHttpRequest logout = server.http().lastRequest();
    EXPECT_EQ(logout.path, QStringLiteral("/auth/v1/logout"));
    EXPECT_EQ(logout.rawQuery, "scope=local");
    EXPECT_EQ(logout.header("authorization"), "Bearer " + session.accessToken.toUtf8());
    EXPECT_EQ(server.logouts(), 1);
    EXPECT_FALSE(server.isRefreshTokenActive(session.refreshToken));

    // Nothing stored: nothing to do, nothing sent.
    const qsizetype sent = server.http().requestCount();
    awaitTask(auth->signOut());
    EXPECT_EQ(server.http().requestCount(), sent);
}

// A dead network or a 500 reply still throws, but only after the session is cleared. A 401, 403 or
// 404 means the server already treats the session as gone, so no error is raised.
TEST_F(SupabaseAuthTest, SignOutClearsTheSessionWhateverTheNetworkSays) {
    const struct {
        const char *name;
        FakeHttpReply reply;
        bool throws;
    } cases[] = {
        {"network down", FakeHttpReply::resetConnection(), true},
        {"server error", FakeHttpReply::status(500), true},
        {"token already invalid", FakeHttpReply::status(401), false},
        {"forbidden", FakeHttpReply::status(403), false},
        {"session unknown", FakeHttpReply::status(404), false},
    };
    for (const auto &row : cases) {
        signIn();
        server.http().on("POST", QStringLiteral("/auth/v1/logout"), row.reply);
        auto outcome = runTask(auth->signOut());
        ASSERT_TRUE(outcome->finished) << row.name;
        EXPECT_EQ(bool(outcome->error), row.throws) << row.name;
        EXPECT_FALSE(storedSession().has_value()) << row.name;
        EXPECT_EQ(awaitTask(auth->storedSession()), std::nullopt) << row.name;
    }
}

TEST_F(SupabaseAuthTest, ARefreshThatLandsAfterSignOutDoesNotSignBackIn) {
    const SupabaseSession original = signIn();
    now = *original.expiresAt - 10;
    // The 100 ms token delay keeps the refresh in flight while signOut runs.
    server.setTokenDelay(std::chrono::milliseconds(100));

    auto refreshing = startTask(auth->session());
    awaitTask(auth->signOut());
    ASSERT_TRUE(waitUntil([&] { return refreshing->finished; }));

    // The server did grant the refresh, but its result is discarded: the caller gets no session
    // and nothing is written back.
    EXPECT_EQ(server.refreshGrants(), 1);
    ASSERT_TRUE(refreshing->value.has_value());
    EXPECT_EQ(*refreshing->value, std::nullopt);
    EXPECT_FALSE(storedSession().has_value());
    EXPECT_EQ(awaitTask(auth->session()), std::nullopt);
}

// A stored session is restored without any request; an unreadable one is deleted and treated as
// signed out, also without a request.
TEST_F(SupabaseAuthTest, RestoresTheStoredSessionWithoutARequest) {
    const SupabaseSession session = signIn();
    server.http().clearRequests();

    // makeAuth builds a new client over the same store, so only stored state carries over.
    auth = makeAuth();
    EXPECT_EQ(awaitTask(auth->session()), session);
    EXPECT_EQ(server.http().requestCount(), 0);

    awaitTask(store.write(storageKey, "{not json"));
    auth = makeAuth();
    EXPECT_EQ(awaitTask(auth->session()), std::nullopt);
    EXPECT_FALSE(store.contains(storageKey));
    EXPECT_EQ(server.http().requestCount(), 0);
}

// One tick leaves a session with 120 seconds left alone but refreshes one with 119 left.
TEST_F(SupabaseAuthTest, AutomaticRefreshRenewsWithLessThanFourTicksLeft) {
    const SupabaseSession original = signIn();
    now = *original.expiresAt - 120;
    awaitTask(auth->autoRefreshTick());
    EXPECT_EQ(server.refreshGrants(), 0);
    now = *original.expiresAt - 119;
    awaitTask(auth->autoRefreshTick());
    EXPECT_EQ(server.refreshGrants(), 1);
    EXPECT_NE(storedSession(), original);

    // A failing tick leaves things for the next one.
    now = *storedSession()->expiresAt - 60;
    server.failNextToken(FakeHttpReply::status(500));
    awaitTask(auth->autoRefreshTick());
    EXPECT_TRUE(storedSession().has_value());
}

// Destroying the client while two callers wait on a delayed refresh fails both with
// NetworkTransportError rather than leaving them pending.
TEST_F(SupabaseAuthTest, OperationsInFlightFailWhenTheClientGoesAway) {
    const SupabaseSession original = signIn();
    now = *original.expiresAt - 10;
    server.setTokenDelay(std::chrono::milliseconds(200));
    auto first = startTask(auth->session());
    auto second = startTask(auth->session());
    auth.reset();
    ASSERT_TRUE(waitUntil([&] { return first->finished && second->finished; }));
    EXPECT_TRUE(first->errorAs<NetworkTransportError>().has_value());
    EXPECT_TRUE(second->errorAs<NetworkTransportError>().has_value());
}

using AuthStateStreamTest = AuthFixture;

// The stream's sequence here: initialSession, then the refresh's tokenRefreshed carrying the same
// session, two identical signedIn events, then signedOut.
TEST_F(AuthStateStreamTest, StartsWithTheSessionAsItStandsThenFollowsEveryChange) {
    const SupabaseSession original = signIn();
    now = *original.expiresAt - 10;

    // The first value waits for the renewal; the renewal's own notice follows it.
    AuthStateStream stream(*auth);
    const auto initial = awaitTask(stream.next());
    ASSERT_TRUE(initial && initial->session);
    EXPECT_EQ(initial->event, AuthChangeEvent::initialSession);
    EXPECT_NE(initial->session->accessToken, original.accessToken);
    EXPECT_EQ(awaitTask(stream.next()),
              (AuthStateChange{AuthChangeEvent::tokenRefreshed, initial->session}));

    // Equal values in a row are all delivered.
    QJsonObject reply{{QStringLiteral("access_token"), QStringLiteral("same")},
                      {QStringLiteral("refresh_token"), QStringLiteral("same")},
                      {QStringLiteral("token_type"), QStringLiteral("bearer")},
                      {QStringLiteral("expires_in"), 3600},
                      {QStringLiteral("expires_at"), now + 3600},
                      {QStringLiteral("user"),
                       QJsonObject{{QStringLiteral("id"),
                                    QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012")}}}};
    // Two identical token replies make both exchanges return equal sessions.
    server.failNextToken(FakeHttpReply::json(200, reply));
    server.failNextToken(FakeHttpReply::json(200, reply));
    const SupabaseSession same = awaitTask(auth->exchangeCodeForSession(QStringLiteral("a")));
    awaitTask(auth->exchangeCodeForSession(QStringLiteral("b")));
    // All three changes happen before the stream is read, so it must buffer them in order.
    awaitTask(auth->signOut());
    EXPECT_EQ(awaitTask(stream.next()), (AuthStateChange{AuthChangeEvent::signedIn, same}));
    EXPECT_EQ(awaitTask(stream.next()), (AuthStateChange{AuthChangeEvent::signedIn, same}));
    EXPECT_EQ(awaitTask(stream.next()),
              (AuthStateChange{AuthChangeEvent::signedOut, std::nullopt}));
}

TEST_F(AuthStateStreamTest, ASessionThatCannotBeRenewedStartsAsNone) {
    const SupabaseSession original = signIn();
    now = *original.expiresAt + 100;
    server.failNextToken(FakeHttpReply::status(503));
    AuthStateStream stream(*auth);
    // The failed renewal yields an initialSession with no session instead of an error.
    EXPECT_EQ(awaitTask(stream.next()),
              (AuthStateChange{AuthChangeEvent::initialSession, std::nullopt}));
    // Not signed out: the stored session is still there for a later try.
    EXPECT_EQ(storedSession(), original);
}

// Destroying the auth client ends the stream: a pending next() completes with no value and
// hasEnded turns true.
TEST_F(AuthStateStreamTest, EndsWhenTheAuthClientGoesAway) {
    AuthStateStream stream(*auth);
    EXPECT_EQ(awaitTask(stream.next()),
              (AuthStateChange{AuthChangeEvent::initialSession, std::nullopt}));
    auto waiting = startTask(stream.next());
    EXPECT_FALSE(waiting->finished);
    auth.reset();
    ASSERT_TRUE(waitUntil([&] { return waiting->finished; }));
    // The outer optional shows the task finished without error; the empty inner one marks the end
    // of the stream.
    EXPECT_EQ(waiting->value, std::make_optional(std::optional<AuthStateChange>()));
    EXPECT_TRUE(stream.hasEnded());
}

// Dropping the stream completes a waiting consumer with no value.
TEST_F(AuthStateStreamTest, AConsumerWaitingWhenTheStreamIsDroppedGetsNone) {
    auto stream = std::make_unique<AuthStateStream>(*auth);
    awaitTask(stream->next());
    auto waiting = startTask(stream->next());
    stream.reset();
    ASSERT_TRUE(waitUntil([&] { return waiting->finished; }));
    EXPECT_EQ(waiting->value, std::make_optional(std::optional<AuthStateChange>()));
    // The auth client carries on without it.
    signIn();
}

} // namespace supabase_auth_test
