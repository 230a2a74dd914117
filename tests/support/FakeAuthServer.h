#pragma once

// The hosted backend's auth service (GoTrue under /auth/v1) on 127.0.0.1, speaking its wire
// protocol: the PKCE authorize redirect, the token endpoint with the pkce and refresh_token
// grants (refresh tokens are single use and rotate), flow states that expire, logout, and error
// replies in the shape the request's API version asks for.
//
//   FakeAuthServer auth;
//   ASSERT_TRUE(auth.listen());
//   ... environment.supabaseURL = auth.url(); environment.supabaseAnonKey = auth.publicKey();
//   auth.setNow([&] { return now; });           // the service's clock, in Unix seconds
//   auth.failNextToken(FakeHttpReply::status(500, "upstream down"));
//
// Everything else (delays, dropped connections) goes through http(), the underlying server.

#include "support/FakeHttpServer.h"

#include <QHash>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kestrevale::testing {

class FakeAuthServer final : public QObject {
    Q_OBJECT

public:
    struct User {
        QString id = QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012");
        std::optional<QString> email = QStringLiteral("ada@example.com");
    };
    // The second user the tests sign in as, beside the default one.
    static User otherUser() {
        return {.id = QStringLiteral("0b7e2c44-1111-4e0e-9a1d-000000000002"),
                .email = QStringLiteral("grace@example.com")};
    }

    explicit FakeAuthServer(QObject *parent = nullptr);
    ~FakeAuthServer() override;

    bool listen();
    // The project URL to configure; the service answers under /auth/v1 of it.
    QUrl url() const;
    QString publicKey() const { return QStringLiteral("fake-anon-key"); }
    FakeHttpServer &http() { return http_; }

    void setNow(std::function<qint64()> now) { now_ = std::move(now); }
    qint64 now() const { return now_(); }
    // expires_in of issued sessions (3600 by default); sent as a JSON number, so it may carry
    // a fraction.
    void setAccessTokenLifetime(double seconds) { accessTokenLifetime_ = seconds; }
    // Leave expires_at out of the session replies.
    void setOmitExpiresAt(bool omit) { omitExpiresAt_ = omit; }
    // How long an authorisation code can be exchanged (the service's default is 300 s).
    void setFlowStateLifetime(qint64 seconds) { flowStateLifetime_ = seconds; }
    void setUser(User user) { user_ = std::move(user); }

    // The next authorize redirects back with this OAuth error instead of a code.
    void failNextAuthorize(QString error, QString errorCode, QString description);
    // Every /token reply waits this long (to catch requests in flight).
    void setTokenDelay(std::chrono::milliseconds delay) { tokenDelay_ = delay; }
    // The next /token request (either grant) gets this reply instead.
    void failNextToken(FakeHttpReply reply);

    int pkceGrants() const { return pkceGrants_; }
    int refreshGrants() const { return refreshGrants_; }
    int logouts() const { return logouts_; }
    // Whether a refresh token could still be used.
    bool isRefreshTokenActive(const QString &refreshToken) const;
    // The code verifier challenge of the last authorize, as the browser sent it.
    QString lastCodeChallenge() const { return lastCodeChallenge_; }

private:
    struct FlowState {
        QString challenge;
        QString method;
        qint64 createdAt = 0;
    };
    struct RefreshToken {
        QString sessionID;
        bool used = false;
        bool revoked = false;
    };
    struct Failure {
        QString error;
        QString errorCode;
        QString description;
    };

    FakeHttpReply authorize(const FakeHttpRequest &request);
    FakeHttpReply token(const FakeHttpRequest &request);
    FakeHttpReply answerToken(const FakeHttpRequest &request);
    FakeHttpReply logout(const FakeHttpRequest &request);
    FakeHttpReply issueSession(const QString &sessionID);
    FakeHttpReply errorReply(const FakeHttpRequest &request, int status, const QString &code,
                             const QString &message) const;
    QString accessTokenFor(const QString &sessionID, qint64 expiresAt);

    FakeHttpServer http_;
    std::function<qint64()> now_;
    double accessTokenLifetime_ = 3600;
    bool omitExpiresAt_ = false;
    qint64 flowStateLifetime_ = 300;
    User user_;
    std::optional<Failure> authorizeFailure_;
    QQueue<FakeHttpReply> tokenFailures_;
    std::chrono::milliseconds tokenDelay_{0};

    QHash<QString, FlowState> flowStates_;
    QHash<QString, RefreshToken> refreshTokens_;
    // Access token -> session.
    QHash<QString, QString> accessTokens_;
    QString lastCodeChallenge_;
    int pkceGrants_ = 0;
    int refreshGrants_ = 0;
    int logouts_ = 0;
    int issued_ = 0;
};

// Stands in for the user's browser: "opens" a URL by fetching it without following redirects
// and hands the Location of the redirect (the app's callback) to `deliver`, as the desktop would
// by starting the app with it.
class FakeBrowser final : public QObject {
    Q_OBJECT

public:
    explicit FakeBrowser(std::function<void(const QString &callback)> deliver,
                         QObject *parent = nullptr);

    // Usable as the URL opener of NativeWebAuthenticationSession.
    bool open(const QUrl &url);
    const QList<QUrl> &opened() const { return opened_; }

private:
    std::function<void(const QString &)> deliver_;
    QList<QUrl> opened_;
};

} // namespace kestrevale::testing
