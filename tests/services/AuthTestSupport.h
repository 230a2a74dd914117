/*
 * Shared fixture for the auth-client tests. It starts a fake auth server and builds a client
 * against it with a memory store, and gives both one clock that reads the `now` field, so a test
 * moves time for server and client by assigning that field. signIn drives the browser flow to a
 * session, and storedSession decodes whatever the client last wrote under storageKey.
 */
#pragma once

#include "platform/MemorySecretStore.h"
#include "services/auth/SupabaseAuth.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"
#include "support/FakeAuthServer.h"

#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace kestrevale::testing {

// The client writes its session under this key, and storedSession reads it back from the same key.
inline const QString storageKey = QStringLiteral("com.kestrevale.macos.supabase");

// A fake auth service, a store and an auth client pointed at it, sharing one injected clock.
class AuthFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A server that cannot bind ends the test here, before any client is built against a
        // missing address.
        ASSERT_TRUE(server.listen());
        // The lambda captures this, so every call reads the current value of `now` rather than a
        // copy taken at set-up.
        server.setNow([this] { return now; });
        // The client is made only after listen() succeeds, so server.url() already names the bound
        // port.
        auth = makeAuth();
    }

    // Each client made here shares the fixture's store and network manager, so a second client
    // sees the session the first one stored.
    std::unique_ptr<SupabaseAuth> makeAuth() {
        auto client = std::make_unique<SupabaseAuth>(
            SupabaseAuthSettings{
                .supabaseURL = server.url(),
                .publicKey = server.publicKey(),
                .storageKey = storageKey,
                .autoRefreshToken = false,
            },
            store, network);
        // The same `now` seconds, read as UTC, so the client and the server judge token expiry
        // against one instant.
        client->setClock([this] { return QDateTime::fromSecsSinceEpoch(now, Qt::UTC); });
        return client;
    }

    // The whole browser sign-in against the fake: authorise, follow the redirect, exchange.
    SupabaseSession signIn();

    // Returns nullopt when nothing has been stored under the key yet.
    std::optional<SupabaseSession> storedSession() const {
        const auto bytes = store.value(storageKey);
        if (!bytes)
            return std::nullopt;
        return decodeJson<SupabaseSession>(*bytes);
    }

    // A fixed count of seconds since the epoch. Tests advance it to make tokens expire.
    qint64 now = 1'750'000'000;
    FakeAuthServer server;
    MemorySecretStore store;
    QNetworkAccessManager network;
    std::unique_ptr<SupabaseAuth> auth;
};

// The fake browser follows the authorise URL and hands over the redirect location. The code query
// item is read from that location.
inline QString codeFromAuthorize(const QUrl &authorizeURL) {
    QString callback;
    FakeBrowser browser([&](const QString &location) { callback = location; });
    browser.open(authorizeURL);
    // If the redirect never arrives, this records a failure and the empty callback yields an empty
    // code.
    EXPECT_TRUE(waitUntil([&] { return !callback.isEmpty(); }));
    return QUrlQuery(QUrl(callback)).queryItemValue(QStringLiteral("code"));
}

// The authorisation URL has to be fetched first, because the code the fake hands out comes from
// following it.
inline SupabaseSession AuthFixture::signIn() {
    const QUrl url = awaitTask(auth->authorizationURL(
        QStringLiteral("google"), QStringLiteral("kestrevale://auth/callback"), QString()));
    return awaitTask(auth->exchangeCodeForSession(codeFromAuthorize(url)));
}

} // namespace kestrevale::testing
