#pragma once

// A session of the sample user, accepted by the gateway fake and kept in the secret store where
// the data layer restores it from, so a benchmark starts signed in without a browser.

#include "model/Json.h"
#include "platform/MemorySecretStore.h"
#include "services/rest/SupabaseClient.h"
#include "support/AwaitTask.h"
#include "support/FakeRestGateway.h"

#include <QDateTime>

namespace kestrevale::bench {

inline SupabaseSession storeSignedInSession(FakeRestGateway &gateway, MemorySecretStore &store) {
    const SupabaseSession session{
        .accessToken = QStringLiteral("access-token-of-ada"),
        .refreshToken = QStringLiteral("refresh-token-of-ada"),
        .expiresAt = QDateTime::currentSecsSinceEpoch() + 86'400,
        .expiresIn = 86'400,
        .tokenType = QStringLiteral("bearer"),
        .user = SupabaseUser{.id = QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012"),
                             .email = QStringLiteral("ada@example.com")},
    };
    gateway.acceptAccessToken(session.accessToken);
    awaitTask(store.write(QString::fromLatin1(SupabaseClient::defaultStorageKey),
                          encodeJsonBytes(session)));
    return session;
}

} // namespace kestrevale::bench
