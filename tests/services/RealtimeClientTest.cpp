/*
 * Tests a realtime WebSocket client against an in-process fake server. The areas covered are
 * endpoint derivation from the backend URL, the join frame and its config payload, refused and
 * unanswered joins, routing broadcasts by their inner event, dropping unusable frames, heartbeats,
 * reconnects and rejoins, access-token pushes, channel removal and client teardown. The fixture
 * starts the fake server before each test and builds clients whose token provider reads the
 * fixture's mutable token, so a test can change the token between joins. Most tests act on the
 * client, then poll what the server recorded (accepted and open connections, received frames by
 * event and topic) until the expected state holds.
 */
#include "services/realtime/RealtimeClient.h"
#include "services/DesktopError.h"
#include "services/realtime/RealtimeError.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeRealtimeServer.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace kestrevale {
namespace realtime_client_test {

// The channel name "mailbox:u1" goes out on the wire with a "realtime:" prefix, so tests compare
// server-side topics and broadcast targets against this full string.
const QString mailboxTopic = QStringLiteral("realtime:mailbox:u1");

// Short reconnect and join-retry delays, 5 ms at first and capped at 20 ms, let reconnect tests
// finish quickly. The request timeout passes through scaledDeadline rather than being used raw.
RealtimeTimings fastTimings() {
    RealtimeTimings timings;
    // Long enough that a busy machine never misses a beat; heartbeat tests shorten it.
    timings.heartbeatInterval = 10s;
    timings.timeout = scaledDeadline(2s);
    timings.reconnectDelay = 5ms;
    timings.maxReconnectDelay = 20ms;
    timings.joinRetryDelay = 5ms;
    timings.maxJoinRetryDelay = 20ms;
    return timings;
}

class RealtimeClientTest : public ::testing::Test {
protected:
    // ASSERT here stops the test before any client asks for backendURL on a server that is not
    // listening.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // The API key holds '+', '/' and '=' so the connect URL's encoding can be checked. The
    // provider lambda captures this and reads token on every call, so a rejoin after the test
    // changes token sends the new value.
    std::unique_ptr<RealtimeClient> makeClient(RealtimeTimings timings = fastTimings()) {
        return std::make_unique<RealtimeClient>(
            server.backendURL(), QStringLiteral("public+key/="),
            [this]() -> QCoro::Task<std::optional<QString>> {
                // A copy: QCoro moves from a plain lvalue handed to co_return.
                const std::optional<QString> current = token;
                co_return current;
            },
            timings);
    }

    // Subscribes and waits for the join to finish; the channel's broadcast stream is taken
    // first, as a listener would.
    std::shared_ptr<RealtimeChannel> joined(RealtimeClient &client, const QString &name) {
        // An empty config is used, so the join carries the defaults shown in the expected payload
        // of the configuration test.
        auto channel = client.channel(name, {});
        const auto outcome = runTask(client.subscribe(channel));
        // EXPECT rather than ASSERT because the helper returns a value. A failed join is recorded
        // as a test failure, but the channel is still handed back.
        EXPECT_TRUE(outcome->finished && !outcome->error);
        return channel;
    }

    // Everything the stream delivers within a short while, as inner event names.
    static QStringList drain(const std::shared_ptr<RealtimeChannel::BroadcastStream> &stream) {
        QStringList events;
        // Items are pulled only while the stream reports queued items, so next() is awaited only
        // when something is waiting, and the loop ends once the queue is empty.
        while (stream->size() > 0) {
            const auto outcome =
                runTask([](std::shared_ptr<RealtimeChannel::BroadcastStream> source)
                            -> QCoro::Task<std::optional<QJsonObject>> {
                    co_return co_await source->next();
                }(stream));
            // Both the outcome's value and the optional object inside it are checked, so an empty
            // result adds no name instead of a blank entry.
            if (outcome->value && *outcome->value)
                events.append((*outcome->value)->value(QLatin1String("event")).toString());
        }
        return events;
    }

    FakeRealtimeServer server;
    // Starts as "token-1". A test may reset it so the provider returns no token, or reassign it
    // before a rejoin.
    std::optional<QString> token = QStringLiteral("token-1");
};

TEST(RealtimeClientEndpoint, WebSocketAddressFollowsTheBackendURL) {
    struct Case {
        const char *backend;
        const char *expected;
    };
    const Case cases[] = {
        {"https://abc.supabase.co",
         "wss://abc.supabase.co/realtime/v1/websocket?apikey=k&vsn=1.0.0"},
        {"http://127.0.0.1:54321", "ws://127.0.0.1:54321/realtime/v1/websocket?apikey=k&vsn=1.0.0"},
        {"https://host/base/", "wss://host/base/realtime/v1/websocket?apikey=k&vsn=1.0.0"},
        {"https://host/base?x=1#frag", "wss://host/base/realtime/v1/websocket?apikey=k&vsn=1.0.0"},
    };
    for (const Case &testCase : cases) {
        // No token provider is given and nothing is subscribed, so endpointURL is computed without
        // any connection.
        const RealtimeClient client(QUrl(QString::fromLatin1(testCase.backend)),
                                    QStringLiteral("k"), {});
        EXPECT_EQ(client.endpointURL().toString(), QString::fromLatin1(testCase.expected))
            << testCase.backend;
    }
}

TEST(RealtimeClientEndpoint, RefusesAddressesThatWouldExposeTheTokenOrAreNotWebSockets) {
    for (const char *backend : {"http://backend.example.com", "ws://10.0.0.8:8000"}) {
        RealtimeClient client(QUrl(QString::fromLatin1(backend)), QStringLiteral("k"), {});
        const auto outcome = runTask(client.subscribe(client.channel(QStringLiteral("c"), {})));
        const auto error = outcome->errorAs<DesktopError>();
        ASSERT_TRUE(error) << backend;
        EXPECT_EQ(error->kind(), DesktopError::Kind::requestFailed);
        EXPECT_TRUE(error->message().contains(QUrl(QString::fromLatin1(backend)).host()));
        // The refusal happens before any socket is opened.
        EXPECT_FALSE(client.isConnected());
    }
    // An unsupported scheme fails differently: a RealtimeError of kind invalidEndpoint, not a
    // DesktopError.
    RealtimeClient client(QUrl(QStringLiteral("ftp://backend.example.com")), QStringLiteral("k"),
                          {});
    const auto outcome = runTask(client.subscribe(client.channel(QStringLiteral("c"), {})));
    const auto error = outcome->errorAs<RealtimeError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), RealtimeError::Kind::invalidEndpoint);
}

TEST_F(RealtimeClientTest, ConnectsOnFirstSubscribeAndJoinsWithTheChannelConfiguration) {
    const auto client = makeClient();
    RealtimeChannelConfig config;
    config.broadcastSelf = true;
    const auto channel = client->channel(QStringLiteral("mailbox:u1"), config);
    // Giving the event loop time here shows that channel() alone opens no connection; only
    // subscribe does.
    spinFor(20ms);
    EXPECT_EQ(server.acceptedConnectionCount(), 0) << "making a channel sends nothing";

    const auto outcome = runTask(client->subscribe(channel));
    ASSERT_TRUE(outcome->finished);
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(channel->state(), RealtimeChannel::State::joined);

    // A single request URL means the subscribe opened exactly one socket.
    ASSERT_EQ(server.requestURLs().size(), 1);
    const QUrl url = server.requestURLs().first();
    EXPECT_EQ(url.path(), QStringLiteral("/realtime/v1/websocket"));
    const QUrlQuery query(url);
    // Compared fully decoded, so the key must survive the trip with its '+', '/' and '=' intact.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("apikey"), QUrl::FullyDecoded),
              QStringLiteral("public+key/="));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("vsn")), QStringLiteral("1.0.0"));

    const auto joins = server.receivedFrames(QStringLiteral("phx_join"));
    ASSERT_EQ(joins.size(), 1);
    const QJsonObject join = joins.first();
    EXPECT_EQ(join.value(QLatin1String("topic")).toString(), mailboxTopic);
    EXPECT_TRUE(join.value(QLatin1String("ref")).isString());
    // On a join frame the join_ref is the frame's own ref; later frames of the same join carry it.
    EXPECT_EQ(join.value(QLatin1String("join_ref")), join.value(QLatin1String("ref")));
    // The defaults are ack off, presence disabled with an empty key, no postgres changes and not
    // private. Only self is on, from the config above, and the token comes from the provider.
    const QJsonObject expectedPayload{
        {QStringLiteral("config"),
         QJsonObject{
             {QStringLiteral("broadcast"),
              QJsonObject{{QStringLiteral("ack"), false}, {QStringLiteral("self"), true}}},
             {QStringLiteral("presence"),
              QJsonObject{{QStringLiteral("key"), QString()}, {QStringLiteral("enabled"), false}}},
             {QStringLiteral("postgres_changes"), QJsonArray{}},
             {QStringLiteral("private"), false},
         }},
        {QStringLiteral("access_token"), QStringLiteral("token-1")},
    };
    EXPECT_EQ(join.value(QLatin1String("payload")).toObject(), expectedPayload);
}

TEST_F(RealtimeClientTest, JoinWithoutATokenLeavesTheTokenOut) {
    token.reset();
    const auto client = makeClient();
    joined(*client, QStringLiteral("mailbox:u1"));
    const auto joins = server.receivedFrames(QStringLiteral("phx_join"));
    ASSERT_EQ(joins.size(), 1);
    // With no token the key is absent altogether, not present as null or an empty string.
    EXPECT_FALSE(joins.first()
                     .value(QLatin1String("payload"))
                     .toObject()
                     .contains(QLatin1String("access_token")));
}

// An error answer ends the subscribe at once with the server's text as the message, after exactly
// one join, and the channel goes back to idle.
TEST_F(RealtimeClientTest, RefusedJoinFailsAtOnceWithTheServersReason) {
    server.setJoinAnswer(mailboxTopic, FakeRealtimeServer::JoinAnswer::error,
                         QStringLiteral("InvalidJWTExpiration: Token has expired 12 seconds ago"));
    const auto client = makeClient();
    const auto channel = client->channel(QStringLiteral("mailbox:u1"), {});
    const auto outcome = runTask(client->subscribe(channel));
    const auto error = outcome->errorAs<RealtimeError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), RealtimeError::Kind::joinRefused);
    EXPECT_EQ(error->message(),
              QStringLiteral("InvalidJWTExpiration: Token has expired 12 seconds ago"));
    EXPECT_EQ(server.receivedFrames(QStringLiteral("phx_join")).size(), 1);
    EXPECT_EQ(channel->state(), RealtimeChannel::State::idle);
}

// A join with no answer is re-sent until maxJoinAttempts is reached and then reported as timedOut.
// With 3 attempts the server sees exactly 3 join frames for the mailbox topic.
TEST_F(RealtimeClientTest, UnansweredJoinIsRetriedThenTimesOut) {
    server.setJoinAnswer(mailboxTopic, FakeRealtimeServer::JoinAnswer::none);
    RealtimeTimings timings = fastTimings();
    timings.timeout = scaledDeadline(150ms);
    timings.maxJoinAttempts = 3;
    const auto client = makeClient(timings);
    // The socket is opened first for a channel that is answered, so the short limit is spent on
    // the joins alone and not on opening the connection.
    ASSERT_FALSE(
        runTask(client->subscribe(client->channel(QStringLiteral("drafts:u1"), {})))->error);
    const auto outcome =
        runTask(client->subscribe(client->channel(QStringLiteral("mailbox:u1"), {})));
    const auto error = outcome->errorAs<RealtimeError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), RealtimeError::Kind::timedOut);
    const auto joins = server.receivedFrames(mailboxTopic, QStringLiteral("phx_join"));
    ASSERT_EQ(joins.size(), 3);
    // Each retry is a fresh push with its own ref, not a resend of the same frame.
    EXPECT_NE(joins[0].value(QLatin1String("ref")), joins[1].value(QLatin1String("ref")))
        << "every attempt is a new push";
}

// Streams are taken before subscribing so nothing sent after the join can be missed. Three
// broadcasts (invalidate n=1, other, invalidate n=2) split into 2 and 1 by inner event, each
// stream keeping arrival order.
TEST_F(RealtimeClientTest, DeliversBroadcastsByTheirInnerEventInOrder) {
    const auto client = makeClient();
    const auto channel = client->channel(QStringLiteral("mailbox:u1"), {});
    const auto invalidations = channel->broadcastStream(QStringLiteral("invalidate"));
    const auto others = channel->broadcastStream(QStringLiteral("other"));
    ASSERT_FALSE(runTask(client->subscribe(channel))->error);

    server.broadcast(mailboxTopic, QStringLiteral("invalidate"),
                     QJsonObject{{QStringLiteral("n"), 1}});
    server.broadcast(mailboxTopic, QStringLiteral("other"));
    server.broadcast(mailboxTopic, QStringLiteral("invalidate"),
                     QJsonObject{{QStringLiteral("n"), 2}});
    ASSERT_TRUE(waitUntil([&] { return invalidations->size() == 2 && others->size() == 1; }));
    EXPECT_EQ(drain(invalidations), (QStringList{"invalidate", "invalidate"}));
    EXPECT_EQ(drain(others), QStringList{"other"});
}

TEST_F(RealtimeClientTest, DropsFramesItCannotUse) {
    const auto client = makeClient();
    const auto channel = client->channel(QStringLiteral("mailbox:u1"), {});
    const auto stream = channel->broadcastStream(QStringLiteral("invalidate"));
    ASSERT_FALSE(runTask(client->subscribe(channel))->error);

    const QString validBroadcast =
        QStringLiteral(R"({"topic":"realtime:mailbox:u1","event":"broadcast","ref":null,)"
                       R"("payload":{"type":"broadcast","event":"invalidate","payload":{}}})");
    // chopped(2) removes the final "}}", the padding field is added inside the inner broadcast
    // object, and the braces are closed again. The frame stays valid JSON but exceeds
    // maxFrameLength by more than the padding alone, so it is dropped for its length.
    const QString huge = validBroadcast.chopped(2) + QStringLiteral(R"(,"pad":")") +
                         QString(RealtimeClient::maxFrameLength, QLatin1Char('x')) +
                         QStringLiteral(R"("}})");
    // These cover non-JSON text, a JSON array, missing or non-string topic or event, a topic the
    // client never joined, a non-object payload, a non-string inner event, a reply whose ref
    // matches no pending push, a broadcast on the "phoenix" topic and the oversized frame.
    const QStringList badFrames = {
        QStringLiteral("not json at all"),
        QStringLiteral("[\"realtime:mailbox:u1\",\"broadcast\"]"),
        QStringLiteral(R"({"event":"broadcast","payload":{"event":"invalidate"}})"),
        QStringLiteral(R"({"topic":"realtime:mailbox:u1","payload":{"event":"invalidate"}})"),
        QStringLiteral(R"({"topic":7,"event":"broadcast","payload":{"event":"invalidate"}})"),
        QStringLiteral(R"({"topic":"realtime:mailbox:u1","event":null,"payload":{}})"),
        QStringLiteral(R"({"topic":"realtime:mailbox:someone-else","event":"broadcast",)"
                       R"("payload":{"type":"broadcast","event":"invalidate"}})"),
        QStringLiteral(
            R"({"topic":"realtime:mailbox:u1","event":"broadcast","payload":"invalidate"})"),
        QStringLiteral(
            R"({"topic":"realtime:mailbox:u1","event":"broadcast","payload":{"event":5}})"),
        QStringLiteral(R"({"topic":"realtime:mailbox:u1","event":"phx_reply","ref":"999",)"
                       R"("payload":{"status":"ok"}})"),
        QStringLiteral(
            R"({"topic":"phoenix","event":"broadcast","payload":{"event":"invalidate"}})"),
        huge,
    };
    for (const QString &frame : badFrames)
        server.sendRaw(frame);
    // The valid frame goes last on the same socket, so once it arrives every bad frame before it
    // has been handled.
    server.sendRaw(validBroadcast);

    ASSERT_TRUE(waitUntil([&] { return stream->size() >= 1; }));
    // The extra wait gives any wrongly accepted frame time to show up as a second item.
    spinFor(30ms);
    EXPECT_EQ(stream->size(), 1u) << "only the valid broadcast arrives";
    EXPECT_TRUE(client->isConnected());
    // One accepted connection and a still-joined channel show that bad frames cause neither a
    // reconnect nor a rejoin.
    EXPECT_EQ(server.acceptedConnectionCount(), 1);
    EXPECT_EQ(channel->state(), RealtimeChannel::State::joined);
}

TEST_F(RealtimeClientTest, HeartbeatsWhileConnected) {
    RealtimeTimings timings = fastTimings();
    // At a 20 ms interval, three beats arrive well within the wait.
    timings.heartbeatInterval = 20ms;
    const auto client = makeClient(timings);
    joined(*client, QStringLiteral("mailbox:u1"));
    ASSERT_TRUE(
        waitUntil([&] { return server.receivedFrames(QStringLiteral("heartbeat")).size() >= 3; }));
    // Heartbeats go to the "phoenix" topic with an empty payload and a string ref. join_ref is
    // null because they belong to no channel join.
    for (const QJsonObject &beat : server.receivedFrames(QStringLiteral("heartbeat"))) {
        EXPECT_EQ(beat.value(QLatin1String("topic")).toString(), QStringLiteral("phoenix"));
        EXPECT_EQ(beat.value(QLatin1String("payload")).toObject(), QJsonObject{});
        EXPECT_TRUE(beat.value(QLatin1String("ref")).isString());
        EXPECT_TRUE(beat.value(QLatin1String("join_ref")).isNull());
    }
}

TEST_F(RealtimeClientTest, UnansweredHeartbeatReconnectsAndRejoins) {
    RealtimeTimings timings = fastTimings();
    timings.heartbeatInterval = 20ms;
    const auto client = makeClient(timings);
    const auto channel = joined(*client, QStringLiteral("mailbox:u1"));
    // With heartbeats unanswered the client gives up on the socket and opens a second connection.
    // Once answers resume, the mailbox is joined again on it.
    server.setAnswersHeartbeats(false);
    ASSERT_TRUE(waitUntil([&] { return server.acceptedConnectionCount() >= 2; }));
    server.setAnswersHeartbeats(true);
    ASSERT_TRUE(waitUntil([&] {
        return server.receivedFrames(mailboxTopic, QStringLiteral("phx_join")).size() >= 2 &&
               channel->state() == RealtimeChannel::State::joined;
    }));
}

TEST_F(RealtimeClientTest, DroppedConnectionReconnectsRejoinsAndDeliversAgain) {
    const auto client = makeClient();
    const auto channel = client->channel(QStringLiteral("mailbox:u1"), {});
    const auto stream = channel->broadcastStream(QStringLiteral("invalidate"));
    // This stream reports joins the client makes on its own, such as rejoins after a reconnect.
    const auto joinedAgain = channel->joinedAgainStream();
    ASSERT_FALSE(runTask(client->subscribe(channel))->error);
    EXPECT_EQ(joinedAgain->size(), 0u) << "the first join is not reported";

    // Changed before the drop, so the rejoin must fetch the token again rather than reuse the
    // first one.
    token = QStringLiteral("token-2");
    server.dropConnections();
    ASSERT_TRUE(waitUntil([&] {
        return server.isJoined(mailboxTopic) && channel->state() == RealtimeChannel::State::joined;
    }));
    EXPECT_EQ(joinedAgain->size(), 1u);
    EXPECT_EQ(server.acceptedConnectionCount(), 2);
    EXPECT_EQ(channel->state(), RealtimeChannel::State::joined);
    const auto joins = server.receivedFrames(QStringLiteral("phx_join"));
    ASSERT_EQ(joins.size(), 2);
    EXPECT_EQ(joins[1]
                  .value(QLatin1String("payload"))
                  .toObject()
                  .value(QLatin1String("access_token"))
                  .toString(),
              QStringLiteral("token-2"))
        << "a rejoin asks for the current token";

    // The stream taken before the drop still delivers, since the same channel object is rejoined.
    server.broadcast(mailboxTopic, QStringLiteral("invalidate"));
    ASSERT_TRUE(waitUntil([&] { return stream->size() == 1; }));
}

TEST_F(RealtimeClientTest, KeepsReconnectingWhileTheServerIsAway) {
    const auto client = makeClient();
    const auto channel = joined(*client, QStringLiteral("mailbox:u1"));
    // Reject the next two handshakes' joins by dropping right after each connection.
    int drops = 0;
    // The handler is connected only after the first join, so it sees only rejoins. Drop at 335
    // leads to connection 2 and a join that is dropped (drops 1). Connection 3 and its join are
    // dropped too (drops 2). Connection 4's join is answered, giving 4 accepted connections.
    QObject::connect(
        &server, &FakeRealtimeServer::frameReceived, &server, [&](const QJsonObject &frame) {
            if (frame.value(QLatin1String("event")).toString() == QLatin1String("phx_join") &&
                drops < 2) {
                ++drops;
                server.dropConnections();
            }
        });
    server.dropConnections();
    ASSERT_TRUE(waitUntil([&] {
        return server.isJoined(mailboxTopic) && channel->state() == RealtimeChannel::State::joined;
    }));
    EXPECT_EQ(drops, 2);
    EXPECT_EQ(server.acceptedConnectionCount(), 4);
    EXPECT_EQ(channel->state(), RealtimeChannel::State::joined);
}

TEST_F(RealtimeClientTest, ChannelErrorFromTheServerRejoins) {
    const auto client = makeClient();
    const auto channel = joined(*client, QStringLiteral("mailbox:u1"));
    const auto joinedAgain = channel->joinedAgainStream();
    // Both phx_error and phx_close on the channel topic lead to a rejoin on the same socket.
    for (const QString &event : {QStringLiteral("phx_error"), QStringLiteral("phx_close")}) {
        const auto before = server.receivedFrames(QStringLiteral("phx_join")).size();
        server.sendChannelEvent(mailboxTopic, event);
        ASSERT_TRUE(waitUntil([&] {
            return server.receivedFrames(QStringLiteral("phx_join")).size() == before + 1 &&
                   channel->state() == RealtimeChannel::State::joined;
        })) << event.toStdString();
        // The first pass has before=1 and ends with one reported rejoin; the second has before=2
        // and ends with two, so the count equals before.
        EXPECT_EQ(joinedAgain->size(), std::size_t(before)) << "one report per join regained";
        EXPECT_TRUE(server.isJoined(mailboxTopic));
        EXPECT_EQ(server.acceptedConnectionCount(), 1) << "the socket itself stays";
    }
}

TEST_F(RealtimeClientTest, ALateCloseOfAnEarlierJoinLeavesTheCurrentJoinAlone) {
    const auto client = makeClient();
    const auto channel = client->channel(QStringLiteral("mailbox:u1"), {});
    const auto stream = channel->broadcastStream(QStringLiteral("invalidate"));
    ASSERT_FALSE(runTask(client->subscribe(channel))->error);
    // The first join's ref is kept so stale frames can be addressed to that earlier join.
    const QString firstJoin = server.receivedFrames(mailboxTopic, QStringLiteral("phx_join"))
                                  .first()
                                  .value(QLatin1String("ref"))
                                  .toString();
    server.sendChannelEvent(mailboxTopic, QStringLiteral("phx_error"));
    ASSERT_TRUE(waitUntil([&] {
        return server.receivedFrames(QStringLiteral("phx_join")).size() == 2 &&
               channel->state() == RealtimeChannel::State::joined;
    }));

    // Frames of the first join that arrive now are about a channel process long gone. Had the
    // client taken them for the current join, it would drop the broadcast behind them.
    server.sendStaleChannelEvent(mailboxTopic, QStringLiteral("phx_close"), firstJoin);
    server.sendStaleChannelEvent(mailboxTopic, QStringLiteral("phx_error"), firstJoin);
    server.broadcast(mailboxTopic, QStringLiteral("invalidate"));
    ASSERT_TRUE(waitUntil([&] { return stream->size() == 1; }));
    EXPECT_EQ(channel->state(), RealtimeChannel::State::joined);
    // Still two joins: the stale close and error, matched against the current join_ref, cause no
    // third join.
    EXPECT_EQ(server.receivedFrames(QStringLiteral("phx_join")).size(), 2);
}

TEST_F(RealtimeClientTest, AConnectionTheServiceTurnsAwayIsNotReconnected) {
    const struct {
        int code;
        bool reconnects;
    } cases[] = {{4000, false}, {4999, false}, {1011, true}, {1001, true}};
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.code);
        // Each case uses a fresh client against the same server, so before is read anew for every
        // case.
        const auto client = makeClient();
        const auto channel = joined(*client, QStringLiteral("mailbox:u1"));
        const auto joinedAgain = channel->joinedAgainStream();
        const int before = server.acceptedConnectionCount();
        server.closeConnections(entry.code, QStringLiteral("Project paused"));
        if (entry.reconnects) {
            ASSERT_TRUE(waitUntil([&] {
                return server.acceptedConnectionCount() == before + 1 &&
                       channel->state() == RealtimeChannel::State::joined;
            }));
            // One rejoin report after a reconnect the client made by itself.
            EXPECT_EQ(joinedAgain->size(), 1u);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return channel->state() == RealtimeChannel::State::idle; }));
        // Many times the reconnect delay.
        spinFor(100ms);
        EXPECT_EQ(server.acceptedConnectionCount(), before);
        EXPECT_FALSE(client->isConnected());

        // Asked again by its owner, the client tries again.
        ASSERT_FALSE(runTask(client->subscribe(channel))->error);
        EXPECT_EQ(server.acceptedConnectionCount(), before + 1);
        EXPECT_EQ(channel->state(), RealtimeChannel::State::joined);
        // A join the owner asked for does not count as a rejoin, so joinedAgain stays empty.
        EXPECT_EQ(joinedAgain->size(), 0u) << "a join its owner asked for is not reported";
    }
}

TEST_F(RealtimeClientTest, AJoinUnderWayWhenTheServiceTurnsTheClientAwayFailsAtOnce) {
    const auto client = makeClient();
    // Joining drafts first opens the socket, so the close below hits a join already sent rather
    // than a connection attempt.
    joined(*client, QStringLiteral("drafts:u1"));
    server.setJoinAnswer(mailboxTopic, FakeRealtimeServer::JoinAnswer::none);
    const auto channel = client->channel(QStringLiteral("mailbox:u1"), {});
    // startTask lets the test act while the subscribe is still pending, then wait for
    // outcome->finished.
    const auto outcome = startTask(client->subscribe(channel));
    ASSERT_TRUE(waitUntil([&] {
        return !server.receivedFrames(mailboxTopic, QStringLiteral("phx_join")).isEmpty();
    }));
    server.closeConnections(4001, QStringLiteral("Project paused"));
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    const auto error = outcome->errorAs<RealtimeError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), RealtimeError::Kind::joinRefused);
    EXPECT_EQ(error->message(), QStringLiteral("Project paused"));
    // One join frame and one connection: the refusal stops both retries and reconnects.
    EXPECT_EQ(server.receivedFrames(mailboxTopic, QStringLiteral("phx_join")).size(), 1);
    EXPECT_EQ(server.acceptedConnectionCount(), 1);
}

TEST_F(RealtimeClientTest, PushesARenewedTokenToJoinedChannelsOnce) {
    const auto client = makeClient();
    joined(*client, QStringLiteral("mailbox:u1"));
    joined(*client, QStringLiteral("drafts:u1"));
    const auto joins = server.receivedFrames(QStringLiteral("phx_join"));
    ASSERT_EQ(joins.size(), 2);

    // "token-1" is the token the joins already carried, so it is not pushed. "token-2" is pushed
    // once to each joined channel, and repeating it pushes nothing more, leaving exactly 2 pushes.
    client->setAccessToken(QStringLiteral("token-1"));
    client->setAccessToken(QStringLiteral("token-2"));
    client->setAccessToken(QStringLiteral("token-2"));
    ASSERT_TRUE(waitUntil(
        [&] { return server.receivedFrames(QStringLiteral("access_token")).size() >= 2; }));
    // The extra wait lets any unwanted third push show up before the count is checked.
    spinFor(20ms);
    const auto pushes = server.receivedFrames(QStringLiteral("access_token"));
    ASSERT_EQ(pushes.size(), 2) << "the token of the joins and a repeated token are not pushed";
    // Pushes are compared by index with the joins, so they are expected in join order. Each uses
    // the channel's topic and its join's ref as join_ref.
    for (qsizetype index = 0; index < 2; ++index) {
        EXPECT_EQ(pushes[index].value(QLatin1String("topic")),
                  joins[index].value(QLatin1String("topic")));
        EXPECT_EQ(pushes[index].value(QLatin1String("join_ref")),
                  joins[index].value(QLatin1String("ref")));
        EXPECT_EQ(pushes[index].value(QLatin1String("payload")).toObject(),
                  (QJsonObject{{QStringLiteral("access_token"), QStringLiteral("token-2")}}));
    }
}

TEST_F(RealtimeClientTest, RemovingLeavesEndsStreamsAndClosesAfterTheLastChannel) {
    const auto client = makeClient();
    const auto mailbox = joined(*client, QStringLiteral("mailbox:u1"));
    const auto drafts = joined(*client, QStringLiteral("drafts:u1"));
    const auto stream = mailbox->broadcastStream(QStringLiteral("invalidate"));
    const QString mailboxJoinRef = server.receivedFrames(mailboxTopic, QStringLiteral("phx_join"))
                                       .first()
                                       .value(QLatin1String("ref"))
                                       .toString();

    // Removal sends phx_leave with the mailbox join's ref, closes that channel's streams and marks
    // it removed, while the socket stays for drafts.
    ASSERT_TRUE(runTask(client->removeChannel(mailbox))->finished);
    EXPECT_EQ(mailbox->state(), RealtimeChannel::State::removed);
    EXPECT_TRUE(stream->isClosed());
    const auto leaves = server.receivedFrames(mailboxTopic, QStringLiteral("phx_leave"));
    ASSERT_EQ(leaves.size(), 1);
    EXPECT_EQ(leaves.first().value(QLatin1String("join_ref")).toString(), mailboxJoinRef);
    EXPECT_EQ(server.openConnectionCount(), 1) << "drafts still needs the connection";

    ASSERT_TRUE(runTask(client->removeChannel(drafts))->finished);
    // Removing the last channel disconnects the client. A second removal of the same channel still
    // finishes.
    ASSERT_TRUE(runTask(client->removeChannel(drafts))->finished) << "removing twice is harmless";
    EXPECT_TRUE(client->channels().isEmpty());
    EXPECT_FALSE(client->isConnected());
    ASSERT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
    spinFor(30ms);
    // One accepted connection after the wait: a close the client chose is not followed by a
    // reconnect.
    EXPECT_EQ(server.acceptedConnectionCount(), 1) << "no reconnect after a deliberate close";
}

TEST_F(RealtimeClientTest, CloseConnectionLeavesEveryChannelAndEndsTheirStreams) {
    const auto client = makeClient();
    const auto mailbox = joined(*client, QStringLiteral("mailbox:u1"));
    const auto drafts = joined(*client, QStringLiteral("drafts:u1"));
    const auto mailboxStream = mailbox->broadcastStream(QStringLiteral("invalidate"));
    const auto draftsStream = drafts->broadcastStream(QStringLiteral("invalidate"));

    // Streams are checked right after the call with no wait, so closeConnection ends them before
    // it returns. The leaves reach the server asynchronously.
    client->closeConnection();
    EXPECT_TRUE(mailboxStream->isClosed());
    EXPECT_TRUE(draftsStream->isClosed());
    EXPECT_FALSE(client->isConnected());
    ASSERT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
    EXPECT_EQ(server.receivedFrames(QStringLiteral("phx_leave")).size(), 2);
    spinFor(30ms);
    EXPECT_EQ(server.acceptedConnectionCount(), 1);
}

TEST_F(RealtimeClientTest, ANewChannelForAHeldTopicReplacesTheOldOne) {
    const auto client = makeClient();
    const auto old = joined(*client, QStringLiteral("mailbox:u1"));
    const auto oldStream = old->broadcastStream(QStringLiteral("invalidate"));
    // Asking for a channel on a topic already held removes the old one at once, before any
    // subscribe: its state becomes removed and its streams close.
    const auto replacement = client->channel(QStringLiteral("mailbox:u1"), {});
    const auto stream = replacement->broadcastStream(QStringLiteral("invalidate"));
    EXPECT_EQ(old->state(), RealtimeChannel::State::removed);
    EXPECT_TRUE(oldStream->isClosed());
    ASSERT_FALSE(runTask(client->subscribe(replacement))->error);

    // The server's close of the old join must not disturb the new one.
    ASSERT_TRUE(runTask(client->removeChannel(old))->finished);
    server.broadcast(mailboxTopic, QStringLiteral("invalidate"));
    ASSERT_TRUE(waitUntil([&] { return stream->size() == 1; }));
    EXPECT_EQ(replacement->state(), RealtimeChannel::State::joined);
    EXPECT_EQ(client->channels().size(), 1);
}

TEST_F(RealtimeClientTest, DestroyingTheClientFailsAJoinInFlight) {
    // The join is left unanswered so it is still pending when the client is destroyed.
    server.setJoinAnswer(mailboxTopic, FakeRealtimeServer::JoinAnswer::none);
    auto client = makeClient();
    const auto channel = client->channel(QStringLiteral("mailbox:u1"), {});
    const auto stream = channel->broadcastStream(QStringLiteral("invalidate"));
    const auto outcome = startTask(client->subscribe(channel));
    ASSERT_TRUE(
        waitUntil([&] { return !server.receivedFrames(QStringLiteral("phx_join")).isEmpty(); }));
    // Destroying the client ends the pending subscribe with channelRemoved and closes the
    // channel's stream.
    client.reset();
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    const auto error = outcome->errorAs<RealtimeError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), RealtimeError::Kind::channelRemoved);
    EXPECT_TRUE(stream->isClosed());
}

} // namespace realtime_client_test
} // namespace kestrevale
