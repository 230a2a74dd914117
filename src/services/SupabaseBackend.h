#pragma once

#include "services/PostgrestClient.h"
#include "services/SupabaseAuth.h"

#include <QNetworkAccessManager>

#include <memory>

namespace kestrevale {

// Our client of the hosted backend, made only when the backend is configured: the auth service
// and the REST gateway; the realtime channels join it. All of its parts share one network
// manager and the auth session: gateway requests carry the session's access token, renewed
// when it has expired, or the public key when nobody is signed in.
class SupabaseBackend final {
public:
    struct Settings {
        QUrl supabaseURL;
        QString publicKey;
        QString storageKey;
        bool autoRefreshToken = true;
    };

    SupabaseBackend(Settings settings, SecretStore &secretStore);
    ~SupabaseBackend();
    SupabaseBackend(const SupabaseBackend &) = delete;
    SupabaseBackend &operator=(const SupabaseBackend &) = delete;

    const QUrl &supabaseURL() const { return auth_->supabaseURL(); }
    const QString &publicKey() const { return auth_->publicKey(); }
    QNetworkAccessManager &network() { return network_; }
    SupabaseAuth &auth() const { return *auth_; }
    const PostgrestClient &rest() const { return *rest_; }

private:
    // Declared first so that it goes last: the parts may still hold replies of it.
    QNetworkAccessManager network_;
    std::unique_ptr<SupabaseAuth> auth_;
    std::unique_ptr<PostgrestClient> rest_;
};

} // namespace kestrevale
