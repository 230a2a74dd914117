#pragma once

#include "model/DesktopEnvironment.h"
#include "model/SupabaseSession.h"
#include "services/AuthStateStream.h"
#include "services/SupabaseBackend.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace kestrevale {

class NativeWebAuthenticationSession;
class SecretStore;

// The backend data layer: every call to the hosted backend goes through it. Its client exists
// only when the backend is configured (URL and a non-empty public key); without it every
// operation fails with DesktopError::missingConfiguration "Supabase is not configured.", except
// signOut(), which does nothing, and authStateStream(), which ends at once.
//
// Failures of the backend client (the auth service's errors, the network's, decoding) and of the
// browser flow reach the caller unchanged.
class SupabaseClient final {
public:
    static constexpr const char *defaultStorageKey = "com.kestrevale.macos.supabase";

    // `webAuthentication` and `secretStore` must outlive the client.
    SupabaseClient(DesktopEnvironment environment,
                   NativeWebAuthenticationSession &webAuthentication, SecretStore &secretStore,
                   QString storageKey = QString::fromLatin1(defaultStorageKey));
    ~SupabaseClient();
    SupabaseClient(const SupabaseClient &) = delete;
    SupabaseClient &operator=(const SupabaseClient &) = delete;

    const DesktopEnvironment &environment() const { return environment_; }
    // The backend client; null when the backend is not configured.
    SupabaseBackend *client() const { return client_.get(); }

    // The scheme followed by "://auth/callback"; none when that does not form a URL.
    std::optional<QString> redirectURL() const;

    // The stored session, renewed when it has expired; none when none is stored (no request).
    QCoro::Task<std::optional<SupabaseSession>> restoreSession() const;
    QCoro::Task<std::optional<SupabaseSession>> currentSession() const;
    // Exchanges the authorisation code of a callback that arrived by deep link.
    QCoro::Task<SupabaseSession> session(QString authCode) const;
    // Google sign-in in the browser, through to the stored session.
    QCoro::Task<SupabaseSession> signInWithGoogle() const;
    // Starts the local sign-out and returns at once; its failure is ignored, and the stored
    // session is gone whatever the network says.
    void signOut() const;
    // One value for the session as it stands, then one per change.
    std::unique_ptr<AuthStateStream> authStateStream() const;

private:
    SupabaseBackend &requireClient() const;

    DesktopEnvironment environment_;
    NativeWebAuthenticationSession *webAuthentication_;
    std::unique_ptr<SupabaseBackend> client_;
};

} // namespace kestrevale
