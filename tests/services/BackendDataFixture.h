#pragma once

#include "platform/MemorySecretStore.h"
#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/rest/SupabaseClient.h"
#include "support/AwaitTask.h"
#include "support/BackendRowFixtures.h"
#include "support/FakeRestGateway.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>

namespace kestrevale::testing {

// The data layer pointed at a fake gateway, with a signed-in session in the store whose access
// token the gateway accepts (valid for a day, so no renewal is needed).
class BackendDataFixture : public ::testing::Test {
protected:
    static constexpr const char *userID = "8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012";

    void SetUp() override {
        ASSERT_TRUE(gateway.listen());
        gateway.acceptAccessToken(session.accessToken);
        awaitTask(store.write(QString::fromLatin1(SupabaseClient::defaultStorageKey),
                              encodeJsonBytes(session)));
        client = configuredClient();
    }

    // A data layer pointed at the gateway; `gatewayTimeout` bounds each of its requests.
    std::unique_ptr<SupabaseClient>
    configuredClient(std::chrono::milliseconds gatewayTimeout = PostgrestClient::defaultTimeout) {
        DesktopEnvironment environment;
        environment.supabaseURL = gateway.url();
        environment.supabaseAnonKey = gateway.publicKey();
        return std::make_unique<SupabaseClient>(
            environment, webAuthentication, store,
            QString::fromLatin1(SupabaseClient::defaultStorageKey), RealtimeTimings{},
            gatewayTimeout);
    }

    // A data layer without backend settings.
    std::unique_ptr<SupabaseClient> unconfiguredClient() {
        return std::make_unique<SupabaseClient>(DesktopEnvironment(), webAuthentication, store);
    }

    SupabaseSession session{
        .accessToken = QStringLiteral("access-token-of-ada"),
        .refreshToken = QStringLiteral("refresh-token-of-ada"),
        .expiresAt = QDateTime::currentSecsSinceEpoch() + 86'400,
        .expiresIn = 86'400,
        .tokenType = QStringLiteral("bearer"),
        .user = SupabaseUser{.id = QString::fromLatin1(userID),
                             .email = QStringLiteral("ada@example.com")},
    };
    FakeRestGateway gateway;
    MemorySecretStore store;
    NativeWebAuthenticationSession webAuthentication;
    std::unique_ptr<SupabaseClient> client;
};

} // namespace kestrevale::testing
