#pragma once

#include "model/SupabaseSession.h"
#include "platform/SecretStore.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace kestrevale {

class AsyncLatch;

enum class AuthChangeEvent { initialSession, signedIn, signedOut, tokenRefreshed };

enum class SignOutScope { local, global, others };

struct SupabaseAuthSettings {
    // The project's base URL; the auth service lives under /auth/v1.
    QUrl supabaseURL;
    // The public (anon or publishable) key sent as "apikey" on every request.
    QString publicKey;
    // Where the session is kept in the secret store; the code verifier of a sign-in in progress
    // is kept under this key followed by "-code-verifier".
    QString storageKey;
    // Renew the session shortly before it expires, without waiting for a caller to need it.
    bool autoRefreshToken = true;
};

// Client of the hosted backend's auth service: PKCE sign-in, the stored session and its renewal,
// sign-out, and a notification on every change of the session.
//
// The session is kept in the secret store and cached in memory. Refresh tokens are single use,
// so every renewal that is needed while one is in flight waits for that one instead of sending
// the token again. A session that changed while a renewal was in flight (a sign-out, a new
// sign-in) is never overwritten by the renewal's late result.
//
// Lives on the GUI thread. Operations still running when the object is destroyed fail with a
// cancellation error.
class SupabaseAuth final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    // Given the authorisation URL, shows it to the user and returns the callback URL (raw text)
    // with which the browser came back.
    using LaunchFlow = std::function<QCoro::Task<QString>(QUrl authorizationURL)>;

    // A session with less than this left counts as expired and is renewed before use.
    static constexpr std::chrono::seconds expiryMargin{30};
    // The automatic renewal looks every tick and renews when at most `autoRefreshTickThreshold`
    // ticks are left.
    static constexpr std::chrono::seconds autoRefreshTickDuration{30};
    static constexpr int autoRefreshTickThreshold = 3;
    static constexpr std::chrono::milliseconds requestTimeout{std::chrono::seconds(60)};

    SupabaseAuth(SupabaseAuthSettings settings, SecretStore &store, QNetworkAccessManager &network,
                 QObject *parent = nullptr);
    ~SupabaseAuth() override;

    const QUrl &supabaseURL() const { return settings_.supabaseURL; }
    const QString &publicKey() const { return settings_.publicKey; }
    const QString &storageKey() const { return settings_.storageKey; }
    QString codeVerifierKey() const;
    // {supabaseURL}/auth/v1/{path}
    QUrl endpoint(const QString &path) const;

    // For tests: the time against which expiry is judged.
    void setClock(Clock clock);

    // The stored session as it stands, expired or not; no request is made.
    QCoro::Task<std::optional<SupabaseSession>> storedSession();
    // The stored session, renewed first when it has (nearly) expired; none when no session is
    // stored. A failed renewal throws; when the service said the session is gone, the stored
    // session is removed (signedOut) before the error is thrown.
    QCoro::Task<std::optional<SupabaseSession>> session();
    // Renews the stored session now (joining a renewal already in flight). Throws
    // DesktopError::noSession when none is stored.
    QCoro::Task<SupabaseSession> refreshSession();

    // Makes a new code verifier, stores it, and only then returns the URL that starts the
    // provider's sign-in in a browser.
    QCoro::Task<QUrl> authorizationURL(QString provider, std::optional<QString> redirectTo,
                                       QString scopes);
    // Exchanges an authorisation code for a session with the stored code verifier, which is
    // removed afterwards whatever the outcome. Stores the session (signedIn).
    QCoro::Task<SupabaseSession> exchangeCodeForSession(QString authCode);
    // Completes a sign-in from the callback URL of its redirect: an error in the callback's
    // query or fragment fails the sign-in with that error; otherwise its code is exchanged.
    QCoro::Task<SupabaseSession> sessionFromCallbackURL(QString callbackURL);
    // The whole OAuth sign-in: authorisation URL, `launch`, callback, exchange.
    QCoro::Task<SupabaseSession> signInWithOAuth(QString provider,
                                                 std::optional<QString> redirectTo, QString scopes,
                                                 LaunchFlow launch);

    // Removes the stored session first (signedOut; not for the `others` scope), then asks the
    // service to revoke it. Does nothing without a stored session. Replies 401, 403 and 404 are
    // ignored; any other failure is thrown after the local session is already gone.
    QCoro::Task<> signOut(SignOutScope scope = SignOutScope::local);

    // One step of the automatic renewal; runs every autoRefreshTickDuration while enabled.
    // Failures are left for the next tick or the next caller.
    QCoro::Task<> autoRefreshTick();

signals:
    // Every change of the session, renewals included; `session` is none after a sign-out.
    void sessionChanged(kestrevale::AuthChangeEvent event,
                        const std::optional<kestrevale::SupabaseSession> &session);

private:
    struct HttpReply {
        int status = 0;
        QByteArray body;
        QByteArray errorCodeHeader;
    };
    class PendingRefresh;
    using Lifetime = std::weak_ptr<void>;

    QDateTime now() const;
    bool isExpired(const SupabaseSession &session) const;
    Lifetime lifetime() const { return alive_; }
    // Throws the cancellation error when the object died during the last suspension.
    static void ensureAlive(const Lifetime &lifetime);

    // Replaces the session in memory, notifies, and waits until the store holds it.
    QCoro::Task<> setSession(std::optional<SupabaseSession> session, AuthChangeEvent event);
    QCoro::Task<> persist(std::optional<SupabaseSession> session);
    QCoro::Task<> runPersistence();

    QCoro::Task<std::optional<SupabaseSession>> renew(SupabaseSession expired);
    QCoro::Task<> runRefresh(std::shared_ptr<PendingRefresh> pending, QString refreshToken,
                             quint64 generation);

    // Decodes a /token reply into the session record.
    SupabaseSession decodeSession(const QByteArray &body) const;

    QCoro::Task<HttpReply> send(QByteArray method, QString path,
                                QList<std::pair<QString, QString>> query,
                                std::optional<QByteArray> jsonBody,
                                std::optional<QString> bearerToken);
    // `url` with a query of exactly `items`, every name and value percent-encoded.
    static QUrl withQuery(QUrl url, const QList<std::pair<QString, QString>> &items);
    // Fails with SupabaseAuthError unless the status is in 200-299.
    static void requireSuccess(const HttpReply &reply);

    SupabaseAuthSettings settings_;
    SecretStore *store_;
    QNetworkAccessManager *network_;
    Clock clock_;
    QTimer *autoRefreshTimer_ = nullptr;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    QList<QPointer<QNetworkReply>> replies_;

    std::optional<SupabaseSession> session_;
    bool loaded_ = false;
    // Bumped on every change of the session, so that late results can tell they are stale.
    quint64 generation_ = 0;
    std::shared_ptr<PendingRefresh> inFlightRefresh_;

    std::optional<SupabaseSession> persistTarget_;
    quint64 persistRequested_ = 0;
    quint64 persistDone_ = 0;
    bool persisting_ = false;
    // Callers waiting until the store holds at least their ticket.
    QList<std::pair<quint64, std::shared_ptr<AsyncLatch>>> persistWaiters_;
};

} // namespace kestrevale

Q_DECLARE_METATYPE(kestrevale::AuthChangeEvent)
