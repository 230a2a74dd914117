#pragma once

#include "services/auth/SupabaseAuth.h"
#include "services/realtime/RealtimeClient.h"
#include "services/rest/PostgrestClient.h"

#include <QNetworkAccessManager>

#include <memory>

namespace kestrevale {

// Our client of the hosted backend, made only when the backend is configured: the auth service,
// the REST gateway and the realtime channels. All of its parts share one network manager and the
// auth session: gateway requests and channel joins carry the session's access token, renewed
// when it has expired; gateway requests carry the public key when nobody is signed in.
class SupabaseBackend final {
public:
    struct Settings {
        QUrl supabaseURL;
        QString publicKey;
        QString storageKey;
        bool autoRefreshToken = true;
        RealtimeTimings realtimeTimings;
        // How long a gateway request may go without any bytes moving.
        std::chrono::milliseconds gatewayTimeout = PostgrestClient::defaultTimeout;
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
    RealtimeClient &realtime() const { return *realtime_; }

private:
    // Declared first so that it goes last: the parts may still hold replies of it.
    QNetworkAccessManager network_;
    std::unique_ptr<SupabaseAuth> auth_;
    std::unique_ptr<PostgrestClient> rest_;
    // Goes before the auth client it asks for tokens.
    std::unique_ptr<RealtimeClient> realtime_;
};

} // namespace kestrevale
