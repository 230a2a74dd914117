/*
 * Builds the backend's three clients around one network manager and ties them to the auth client's
 * session. The REST and realtime clients get their access token through accessTokenOf. A session
 * change either passes the new token to the realtime client or closes its connection.
 */
#include "services/SupabaseBackend.h"

#include <QPointer>

namespace kestrevale {

namespace {

// Yields none, without a request, when the auth client is already gone, so a token lambda that
// outlives it does not touch a destroyed object.
QCoro::Task<std::optional<QString>> accessTokenOf(QPointer<SupabaseAuth> auth) {
    if (!auth)
        co_return std::nullopt;
    const std::optional<SupabaseSession> session = co_await auth->session();
    if (!session)
        co_return std::nullopt;
    co_return session->accessToken;
}

} // namespace

// Members are built in declaration order, so network_ exists before the auth client receives it,
// and auth_ exists before the token lambdas capture it.
SupabaseBackend::SupabaseBackend(Settings settings, SecretStore &secretStore)
    : auth_(std::make_unique<SupabaseAuth>(
          SupabaseAuthSettings{
              .supabaseURL = settings.supabaseURL,
              .publicKey = settings.publicKey,
              .storageKey = settings.storageKey,
              .autoRefreshToken = settings.autoRefreshToken,
          },
          secretStore, network_)),
      rest_(std::make_unique<PostgrestClient>(
          settings.supabaseURL, settings.publicKey, &network_,
          [auth = QPointer<SupabaseAuth>(auth_.get())] { return accessTokenOf(auth); },
          settings.gatewayTimeout)),
      realtime_(std::make_unique<RealtimeClient>(
          settings.supabaseURL, settings.publicKey,
          [auth = QPointer<SupabaseAuth>(auth_.get())] { return accessTokenOf(auth); },
          settings.realtimeTimings)) {
    // Joined channels hear of every renewed token; when the session is gone, so are they.
    QObject::connect(auth_.get(), &SupabaseAuth::sessionChanged, realtime_.get(),
                     [realtime = realtime_.get()](AuthChangeEvent,
                                                  const std::optional<SupabaseSession> &session) {
                         // The connection's context is the realtime client, so the connection ends
                         // when that client is destroyed.
                         if (session)
                             realtime->setAccessToken(session->accessToken);
                         else
                             realtime->closeConnection();
                     });
}

SupabaseBackend::~SupabaseBackend() = default;

} // namespace kestrevale
