/*
 * Exercises the data layer's realtime invalidation subscription against a fake auth server and a
 * fake realtime server that are reached through one router address. The fixture starts both fakes,
 * builds the router from their ports, and configures a SupabaseClient with the router's URL, the
 * auth fake's public key and short retry delays. signIn runs the OAuth code flow through a
 * FakeBrowser to get a session. The tests check two things. Without configuration, subscribing
 * fails as missing configuration. With a session, the subscription follows the session from
 * joining both channels, through token renewal, to leaving them at sign-out.
 */
#include "platform/MemorySecretStore.h"
#include "services/DesktopError.h"
#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/rest/SupabaseClient.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"
#include "support/FakeAuthServer.h"
#include "support/FakeBackendRouter.h"
#include "support/FakeRealtimeServer.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace kestrevale {
namespace supabase_client_realtime_test {

using testing::FakeAuthServer;
using testing::FakeBrowser;

// Event name broadcast to both the mailbox and the drafts topic to trigger their callbacks.
const QString invalidate = QStringLiteral("invalidate");

// Reads payload.access_token from a received frame; a missing payload or token yields an empty
// string through the QJson default conversions, so a mismatch shows up as an inequality rather
// than a crash.
QString accessTokenOf(const QJsonObject &frame) {
    return frame.value(QLatin1String("payload"))
        .toObject()
        .value(QLatin1String("access_token"))
        .toString();
}

// The auth and realtime fakes behind one backend address, and a data layer configured with it.
class SupabaseClientRealtimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both fakes must be listening before the router is built, because it is given their
        // ports; each ASSERT stops SetUp if a listen fails.
        ASSERT_TRUE(auth.listen());
        ASSERT_TRUE(realtime.listen());
        router = std::make_unique<FakeBackendRouter>(auth.http().port(), realtime.port());
        ASSERT_TRUE(router->listen());

        DesktopEnvironment environment;
        environment.supabaseURL = router->url();
        environment.supabaseAnonKey = auth.publicKey();
        RealtimeTimings timings;
        timings.heartbeatInterval = 10s;
        timings.timeout = scaledDeadline(2s);
        // Reconnect and join retries of 5 ms mean a retry would happen within the 30 ms spin at
        // the end of the renewal test and show up there as a second accepted connection.
        timings.reconnectDelay = 5ms;
        timings.joinRetryDelay = 5ms;
        client = std::make_unique<SupabaseClient>(
            environment, webAuthentication, store,
            QString::fromLatin1(SupabaseClient::defaultStorageKey), timings);
    }

    SupabaseSession signIn() {
        SupabaseAuth &service = client->client()->auth();
        // The authorize URL is fetched first; the FakeBrowser then follows it and reports the
        // redirect location, from which the code query item is exchanged for a session.
        const QUrl authorize = awaitTask(service.authorizationURL(
            QStringLiteral("google"), QStringLiteral("kestrevale://auth/callback"),
            QStringLiteral("openid email profile")));
        QString callback;
        FakeBrowser browser([&](const QString &location) { callback = location; });
        browser.open(authorize);
        // If no callback arrives, this records a failure but continues, and the exchange is then
        // attempted with an empty code.
        EXPECT_TRUE(waitUntil([&] { return !callback.isEmpty(); }));
        const QString code = QUrlQuery(QUrl(callback)).queryItemValue(QStringLiteral("code"));
        return awaitTask(service.exchangeCodeForSession(code));
    }

    FakeAuthServer auth;
    FakeRealtimeServer realtime;
    std::unique_ptr<FakeBackendRouter> router;
    MemorySecretStore store;
    // The open callback refuses every URL; signIn drives its own FakeBrowser and never goes
    // through this session.
    NativeWebAuthenticationSession webAuthentication{[](const QUrl &) { return false; }, 1s};
    std::unique_ptr<SupabaseClient> client;
    // Incremented by the two subscription callbacks; the renewal test expects each to reach
    // exactly 1 and stay there after sign-out.
    int mailboxCalls = 0;
    int draftsCalls = 0;
};

TEST(SupabaseClientRealtime, WithoutTheBackendNothingIsMade) {
    MemorySecretStore store;
    NativeWebAuthenticationSession webAuthentication([](const QUrl &) { return false; }, 1s);
    // A default DesktopEnvironment has neither URL nor key, so the subscription must fail before
    // any connection is attempted.
    const SupabaseClient client(DesktopEnvironment{}, webAuthentication, store);
    const auto outcome = runTask(client.subscribeToInvalidations(
        QStringLiteral("u1"), [] { return QCoro::Task<>(); }, [] { return QCoro::Task<>(); }));
    const auto error = outcome->errorAs<DesktopError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), DesktopError::Kind::missingConfiguration);
    EXPECT_EQ(error->message(), QStringLiteral("Supabase is not configured."));
}

TEST_F(SupabaseClientRealtimeTest, JoinsWithTheSessionFollowsItsRenewalAndEndsAtSignOut) {
    const SupabaseSession session = signIn();
    const QString userID = session.user.id;
    // The first callback counts mailbox invalidations and the second counts drafts invalidations,
    // as the two broadcasts below confirm.
    const auto subscribed = runTask(client->subscribeToInvalidations(
        userID,
        [this]() -> QCoro::Task<> {
            ++mailboxCalls;
            co_return;
        },
        [this]() -> QCoro::Task<> {
            ++draftsCalls;
            co_return;
        }));
    ASSERT_TRUE(subscribed->value);
    const QString mailboxTopic = QStringLiteral("realtime:mailbox:") + userID;
    const QString draftsTopic = QStringLiteral("realtime:drafts:") + userID;

    // Exactly one socket is opened for both channels, and its apikey query item carries the public
    // key.
    ASSERT_EQ(realtime.requestURLs().size(), 1);
    EXPECT_EQ(QUrlQuery(realtime.requestURLs().first()).queryItemValue(QStringLiteral("apikey")),
              auth.publicKey());
    const auto joins = realtime.receivedFrames(QStringLiteral("phx_join"));
    // One join per topic, each authorised with the signed-in session's access token.
    ASSERT_EQ(joins.size(), 2);
    EXPECT_EQ(accessTokenOf(joins[0]), session.accessToken);
    EXPECT_EQ(accessTokenOf(joins[1]), session.accessToken);

    realtime.broadcast(mailboxTopic, invalidate);
    realtime.broadcast(draftsTopic, invalidate);
    ASSERT_TRUE(waitUntil([&] { return mailboxCalls == 1 && draftsCalls == 1; }));

    // Refreshing the session must push the new token to each joined channel: two access_token
    // frames, both carrying the renewed token.
    const SupabaseSession renewed = awaitTask(client->client()->auth().refreshSession());
    ASSERT_NE(renewed.accessToken, session.accessToken);
    ASSERT_TRUE(waitUntil(
        [&] { return realtime.receivedFrames(QStringLiteral("access_token")).size() == 2; }));
    for (const QJsonObject &push : realtime.receivedFrames(QStringLiteral("access_token")))
        EXPECT_EQ(accessTokenOf(push), renewed.accessToken);

    // Sign-out alone must close the socket, send one leave per channel and drop every channel,
    // without the subscription being cancelled first.
    client->signOut();
    ASSERT_TRUE(waitUntil([&] { return realtime.openConnectionCount() == 0; }));
    EXPECT_EQ(realtime.receivedFrames(QStringLiteral("phx_leave")).size(), 2);
    EXPECT_TRUE(client->client()->realtime().channels().isEmpty());
    // Cancelling after sign-out still finishes. The spin then gives any reconnect time to happen;
    // the accepted-connection count and the callback counts must stay unchanged.
    ASSERT_TRUE(runTask(subscribed->value->cancel())->finished);
    spinFor(30ms);
    EXPECT_EQ(realtime.acceptedConnectionCount(), 1);
    EXPECT_EQ(mailboxCalls, 1);
    EXPECT_EQ(draftsCalls, 1);
}

} // namespace supabase_client_realtime_test
} // namespace kestrevale
