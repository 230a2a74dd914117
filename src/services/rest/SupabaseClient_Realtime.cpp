/*
 * Hands an invalidation subscription for one user to the backend's realtime connection.
 */
#include "services/rest/SupabaseClient.h"

namespace kestrevale {

QCoro::Task<RealtimeInvalidationSubscription>
SupabaseClient::subscribeToInvalidations(QString userID, InvalidationHandler onMailbox,
                                         InvalidationHandler onDrafts) const {
    SupabaseBackend &client = requireClient();
    // The name is qualified because the member function of the same name hides the free function
    // inside the class.
    co_return co_await kestrevale::subscribeToInvalidations(
        &client.realtime(), std::move(userID), std::move(onMailbox), std::move(onDrafts));
}

} // namespace kestrevale
