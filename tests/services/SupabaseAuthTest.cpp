#include "AuthTestSupport.h"

#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"
#include "services/Pkce.h"
#include "services/ProtectedTransport.h"
#include "services/SupabaseAuthError.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"

#include <QSignalSpy>
#include <QUrlQuery>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace {

// What the browser does: follows the authorize URL and reads the code off the redirect.
QString codeFromAuthorize(FakeAuthServer &server, const QUrl &authorizeURL) {
    QString callback;
    FakeBrowser browser([&](const QString &location) { callback = location; });
    browser.open(authorizeURL);
    EXPECT_TRUE(waitUntil([&] { return !callback.isEmpty(); }));
    Q_UNUSED(server);
    return QUrlQuery(QUrl(callback)).queryItemValue(QStringLiteral("code"));
}

TEST(Pkce, VerifierIsLongRandomBase64UrlAndChallengeIsItsHash) {
    const QString first = Pkce::generateVerifier();
    EXPECT_EQ(first.size(), 86);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(first).hasMatch());
    EXPECT_NE(first, Pkce::generateVerifier());
    // Computed independently (Python's hashlib and base64).
    EXPECT_EQ(Pkce::challenge(QStringLiteral("dBjftJeZ4CVP-mJ92K9U6GfxTyfLqBtEk8yHQ8iwa0s")),
              QStringLiteral("rxM13HWkoDDe4F-9z7L1BVxUUQPVEJyN95_vvY3s9O8"));
}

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

    try {
        requireProtectedTransport(QUrl(QStringLiteral("http://project.supabase.co/auth/v1/token")));
        ADD_FAILURE() << "plain HTTP to a remote host was allowed";
    } catch (const DesktopError &error) {
        EXPECT_EQ(error.kind(), DesktopError::Kind::requestFailed);
        EXPECT_TRUE(error.message().contains(QStringLiteral("project.supabase.co")));
    }
}

using SupabaseAuthTest = AuthFixture;

TEST_F(SupabaseAuthTest, AuthorizationUrlCarriesTheChallengeOfTheStoredVerifier) {
    const QUrl url = awaitTask(auth->authorizationURL(QStringLiteral("google"),
                                                      QStringLiteral("kestrevale://auth/callback"),
                                                      QStringLiteral("openid email profile")));
    const auto verifier = store.value(storageKey + QStringLiteral("-code-verifier"));
    ASSERT_TRUE(verifier.has_value());

    EXPECT_EQ(url.path(), QStringLiteral("/auth/v1/authorize"));
    const QString encoded = url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.contains(QStringLiteral("scopes=openid%20email%20profile")))
        << qPrintable(encoded);
    EXPECT_TRUE(encoded.contains(QStringLiteral("redirect_to=kestrevale%3A%2F%2Fauth%2Fcallback")))
        << qPrintable(encoded);
    const QUrlQuery query(url);
    QStringList names;
    for (const auto &item : query.queryItems())
        names.append(item.first);
    EXPECT_EQ(names, (QStringList{"provider", "scopes", "redirect_to", "code_challenge",
                                  "code_challenge_method"}));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("provider")), QStringLiteral("google"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge")),
              Pkce::challenge(QString::fromLatin1(*verifier)));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")),
              QStringLiteral("s256"));
}

TEST_F(SupabaseAuthTest, ExchangeStoresTheSessionAndUsesTheVerifierOnce) {
    QSignalSpy changes(auth.get(), &SupabaseAuth::sessionChanged);
    const QUrl url = awaitTask(auth->authorizationURL(
        QStringLiteral("google"), QStringLiteral("kestrevale://auth/callback"), QString()));
    const QString code = codeFromAuthorize(server, url);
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

    const FakeHttpRequest sent = server.http().lastRequest();
    EXPECT_EQ(sent.header("apikey"), server.publicKey().toUtf8());
    EXPECT_EQ(sent.header("authorization"), "Bearer " + server.publicKey().toUtf8());
    EXPECT_EQ(sent.header("x-supabase-api-version"), "2024-01-01");
    EXPECT_EQ(sent.rawQuery, "grant_type=pkce");
}

} // namespace
