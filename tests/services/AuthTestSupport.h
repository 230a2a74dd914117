#pragma once

#include "platform/MemorySecretStore.h"
#include "services/SupabaseAuth.h"
#include "support/FakeAuthServer.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>

namespace kestrevale::testing {

inline const QString storageKey = QStringLiteral("com.kestrevale.macos.supabase");

// A fake auth service, a store and an auth client pointed at it, sharing one injected clock.
class AuthFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        server.setNow([this] { return now; });
        auth = makeAuth();
    }

    std::unique_ptr<SupabaseAuth> makeAuth() {
        auto client = std::make_unique<SupabaseAuth>(
            SupabaseAuthSettings{
                .supabaseURL = server.url(),
                .publicKey = server.publicKey(),
                .storageKey = storageKey,
                .autoRefreshToken = false,
            },
            store, network);
        client->setClock([this] { return QDateTime::fromSecsSinceEpoch(now, Qt::UTC); });
        return client;
    }

    std::optional<SupabaseSession> storedSession() const {
        const auto bytes = store.value(storageKey);
        if (!bytes)
            return std::nullopt;
        return decodeJson<SupabaseSession>(*bytes);
    }

    qint64 now = 1'750'000'000;
    FakeAuthServer server;
    MemorySecretStore store;
    QNetworkAccessManager network;
    std::unique_ptr<SupabaseAuth> auth;
};

} // namespace kestrevale::testing
