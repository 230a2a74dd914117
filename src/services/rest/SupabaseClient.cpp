/*
 * Holds the deployment's settings and, only when its URL and public key are present, one backend
 * client; every backend call first goes through requireClient, which throws when that client is
 * missing. Sign-in runs the OAuth flow through the native browser session, sign-out is started and
 * left to finish on its own, and the auth-state stream falls back to an empty one when there is no
 * client.
 */
#include "services/rest/SupabaseClient.h"

#include "services/DesktopError.h"
#include "services/auth/NativeWebAuthenticationSession.h"

namespace kestrevale {

namespace {

// A null pointer ends the task at once; only failures derived from std::exception are swallowed.
QCoro::Task<> signOutIgnoringFailure(QPointer<SupabaseAuth> auth) {
    if (!auth)
        co_return;
    try {
        co_await auth->signOut(SignOutScope::local);
    } catch (const std::exception &) {
        // The local session is already gone; a server that did not hear of it is no matter.
    }
}

} // namespace

SupabaseClient::SupabaseClient(DesktopEnvironment environment,
                               NativeWebAuthenticationSession &webAuthentication,
                               SecretStore &secretStore, QString storageKey,
                               RealtimeTimings realtimeTimings,
                               std::chrono::milliseconds gatewayTimeout)
    : environment_(std::move(environment)), webAuthentication_(&webAuthentication),
      gatewayTimeout_(gatewayTimeout) {
    // The key is not trimmed: a key of spaces counts as present.
    if (!environment_.supabaseURL || !environment_.supabaseAnonKey ||
        environment_.supabaseAnonKey->isEmpty()) {
        // Leaving client_ null here is what makes requireClient throw, and what makes signOut and
        // authStateStream fall back.
        return;
    }
    client_ = std::make_unique<SupabaseBackend>(
        SupabaseBackend::Settings{
            .supabaseURL = *environment_.supabaseURL,
            .publicKey = *environment_.supabaseAnonKey,
            .storageKey = std::move(storageKey),
            .realtimeTimings = realtimeTimings,
            .gatewayTimeout = gatewayTimeout,
        },
        secretStore);
}

SupabaseClient::~SupabaseClient() = default;

// Every backend operation starts here, so an unconfigured client fails with missingConfiguration
// before any request is made.
SupabaseBackend &SupabaseClient::requireClient() const {
    if (!client_)
        throw DesktopError::missingConfiguration(QStringLiteral("Supabase is not configured."));
    return *client_;
}

std::optional<QString> SupabaseClient::redirectURL() const {
    const QString text = environment_.deepLinkScheme + QStringLiteral("://auth/callback");
    if (!DesktopEnvironment::formURL(text))
        return std::nullopt;
    return text;
}

// restoreSession and currentSession both await the same session() call of the auth service.
QCoro::Task<std::optional<SupabaseSession>> SupabaseClient::restoreSession() const {
    SupabaseBackend &client = requireClient();
    co_return co_await client.auth().session();
}

QCoro::Task<std::optional<SupabaseSession>> SupabaseClient::currentSession() const {
    SupabaseBackend &client = requireClient();
    co_return co_await client.auth().session();
}

QCoro::Task<SupabaseSession> SupabaseClient::session(QString authCode) const {
    SupabaseBackend &client = requireClient();
    co_return co_await client.auth().exchangeCodeForSession(authCode);
}

QCoro::Task<SupabaseSession> SupabaseClient::signInWithGoogle() const {
    SupabaseBackend &client = requireClient();
    // The pointer and the scheme are copied so the callback captures values rather than this; the
    // callback opens the provider's URL in the native session and returns what that session
    // yields. A missing redirect URL is passed on as none.
    NativeWebAuthenticationSession *webAuthentication = webAuthentication_;
    const QString scheme = environment_.deepLinkScheme;
    co_return co_await client.auth().signInWithOAuth(
        QStringLiteral("google"), redirectURL(), QStringLiteral("openid email profile"),
        [webAuthentication, scheme](QUrl url) -> QCoro::Task<QString> {
            co_return co_await webAuthentication->start(url, scheme);
        });
}

void SupabaseClient::signOut() const {
    if (!client_)
        return;
    // The sign-out task is not awaited, so this call returns while the sign-out may still be
    // running.
    signOutIgnoringFailure(QPointer<SupabaseAuth>(&client_->auth()));
}

std::unique_ptr<AuthStateStream> SupabaseClient::authStateStream() const {
    // Without a client, the stream is default-constructed, with no auth service to follow.
    if (!client_)
        return std::make_unique<AuthStateStream>();
    return std::make_unique<AuthStateStream>(client_->auth());
}

} // namespace kestrevale
