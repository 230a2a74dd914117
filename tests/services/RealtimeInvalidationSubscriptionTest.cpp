/*
 * Tests subscribeToInvalidations against a fake realtime server: each test subscribes a mailbox
 * handler and a drafts handler through a RealtimeClient. It then drives the server with
 * broadcasts, drops, close codes and refused or unanswered joins. Finally it checks the handler
 * calls recorded in HandlerLog and the frames the server received. SetUp must run first, because
 * it starts the server and builds the client that subscribe() uses, and the client reads the
 * fixture's token each time it asks for one.
 */
#include "services/realtime/RealtimeInvalidationSubscription.h"
#include "services/realtime/RealtimeClient.h"
#include "services/realtime/RealtimeError.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeRealtimeServer.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace kestrevale {
namespace realtime_invalidation_subscription_test {

// The subscription joins the two topics below, each built from this identifier, so server lookups
// by topic match the channels it opens.
const QString userID = QStringLiteral("0b5c7e1a-3f7d-4b1e-9a55-1d2e3f4a5b6c");
const QString mailboxTopic = QStringLiteral("realtime:mailbox:") + userID;
const QString draftsTopic = QStringLiteral("realtime:drafts:") + userID;
// Only this exact event name calls a handler; OnlyInvalidateCallsAHandlerWhateverItsPayload sends
// other names and case variants that call nothing.
const QString invalidate = QStringLiteral("invalidate");

// Records each handler call as "<name>:start" and "<name>:end", optionally taking a while.
struct HandlerLog {
    // Entries appear in the order the handler coroutines reach them, so how starts and ends
    // interleave shows whether calls overlapped.
    QStringList entries;
    // At zero, a call finishes without waiting; tests set a duration so that later notices arrive
    // while a call is still running.
    std::chrono::milliseconds handlerDuration{0};

    // The returned handler captures this log by pointer, so the log must outlive any subscription
    // holding it, as the fixture member does.
    InvalidationHandler handler(const QString &name) {
        return [this, name]() -> QCoro::Task<> {
            entries.append(name + QStringLiteral(":start"));
            if (handlerDuration.count() > 0)
                co_await QCoro::sleepFor(handlerDuration);
            entries.append(name + QStringLiteral(":end"));
        };
    }
    // Counts exact matches, e.g. "mailbox:end" is 2 once two mailbox calls have completed.
    qsizetype count(const QString &entry) const { return entries.count(entry); }
};

class RealtimeInvalidationSubscriptionTest : public ::testing::Test {
protected:
    // The server must be listening before the client is built, since the client takes its backend
    // URL.
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        // Reconnect and join retry delays start at 5 ms and are capped at 20 ms, so a drop is
        // followed by a rejoin well within the tests' waits.
        RealtimeTimings timings;
        timings.heartbeatInterval = 10s;
        timings.timeout = scaledDeadline(2s);
        timings.reconnectDelay = 5ms;
        timings.maxReconnectDelay = 20ms;
        timings.joinRetryDelay = 5ms;
        timings.maxJoinRetryDelay = 20ms;
        // The provider reads the fixture's token member on every call, so assigning a new token
        // changes what the next call yields.
        client = std::make_unique<RealtimeClient>(
            server.backendURL(), QStringLiteral("public-key"),
            [this]() -> QCoro::Task<std::optional<QString>> {
                // A copy: QCoro moves from a plain lvalue handed to co_return.
                const std::optional<QString> current = token;
                co_return current;
            },
            timings);
    }

    // Handler names become the log prefixes, e.g. "mailbox:start"; the outcome holds either the
    // subscription or the error, for the failure tests.
    std::shared_ptr<TaskOutcome<RealtimeInvalidationSubscription>> subscribe() {
        return runTask(subscribeToInvalidations(client.get(), userID, log.handler("mailbox"),
                                                log.handler("drafts")));
    }

    // If subscribing fails, this records a failure and returns a default subscription with an
    // empty cancel, which callers such as the first test assert against.
    RealtimeInvalidationSubscription subscribed() {
        const auto outcome = subscribe();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return and so only work in
        // functions returning void.
        EXPECT_TRUE(outcome->finished && outcome->value);
        return outcome->value.value_or(RealtimeInvalidationSubscription{});
    }

    FakeRealtimeServer server;
    QString token = QStringLiteral("token-1");
    // Held by pointer so a test can swap in a client with other timings, as
    // UnansweredJoinTimesOutAndCleansUp does.
    std::unique_ptr<RealtimeClient> client;
    HandlerLog log;
};

TEST_F(RealtimeInvalidationSubscriptionTest,
       ReceivesOnBothChannelsSurvivesADropFollowsTokenRefreshesAndCancelsCleanly) {
    const auto subscription = subscribed();
    ASSERT_TRUE(subscription.cancel);
    EXPECT_TRUE(server.isJoined(mailboxTopic));
    EXPECT_TRUE(server.isJoined(draftsTopic));

    server.broadcast(mailboxTopic, invalidate);
    server.broadcast(draftsTopic, invalidate);
    // Each channel's notice calls only its own handler, once.
    ASSERT_TRUE(
        waitUntil([&] { return log.count("mailbox:end") == 1 && log.count("drafts:end") == 1; }));

    // Joined again, each handler runs once more as for a notice; then the notices come through.
    server.dropConnections();
    ASSERT_TRUE(
        waitUntil([&] { return server.isJoined(mailboxTopic) && server.isJoined(draftsTopic); }));
    // Counts reach 2: one rejoin call per channel after the drop, before any new notice.
    ASSERT_TRUE(
        waitUntil([&] { return log.count("mailbox:end") == 2 && log.count("drafts:end") == 2; }));
    server.broadcast(mailboxTopic, invalidate);
    server.broadcast(draftsTopic, invalidate);
    ASSERT_TRUE(
        waitUntil([&] { return log.count("mailbox:end") == 3 && log.count("drafts:end") == 3; }));

    // Updating the token pushes it to every joined channel: two access_token frames in all, one
    // per topic.
    client->setAccessToken(QStringLiteral("token-2"));
    ASSERT_TRUE(waitUntil(
        [&] { return server.receivedFrames(QStringLiteral("access_token")).size() == 2; }));
    for (const QString &topic : {mailboxTopic, draftsTopic}) {
        const auto pushes = server.receivedFrames(topic, QStringLiteral("access_token"));
        ASSERT_EQ(pushes.size(), 1);
        EXPECT_EQ(pushes.first()
                      .value(QLatin1String("payload"))
                      .toObject()
                      .value(QLatin1String("access_token"))
                      .toString(),
                  QStringLiteral("token-2"));
    }

    // Cancelling leaves each channel once and removes both from the client; with no channel left,
    // the connection closes.
    ASSERT_TRUE(runTask(subscription.cancel())->finished);
    EXPECT_EQ(server.receivedFrames(mailboxTopic, QStringLiteral("phx_leave")).size(), 1);
    EXPECT_EQ(server.receivedFrames(draftsTopic, QStringLiteral("phx_leave")).size(), 1);
    EXPECT_TRUE(client->channels().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
    server.broadcast(mailboxTopic, invalidate);
    // Gives a late handler call time to show up, so the counts below stay at 3 only if none runs.
    spinFor(30ms);
    EXPECT_EQ(log.count("mailbox:start"), 3);
    EXPECT_EQ(log.count("drafts:start"), 3);
    // Two connections: the first one and the reconnect after the drop.
    EXPECT_EQ(server.acceptedConnectionCount(), 2) << "nothing reconnects after cancel";
}

TEST_F(RealtimeInvalidationSubscriptionTest, EachChannelJoinedAgainAfterALossCallsItsHandlerOnce) {
    // mailboxCalls and draftsCalls are the handler calls expected and also the extra joins, e.g. a
    // drop adds 1 + 1 joins, a mailbox phx_error adds 1 + 0.
    const struct {
        const char *name;
        std::function<void()> lose;
        qsizetype mailboxCalls;
        qsizetype draftsCalls;
    } losses[] = {
        {"dropped", [&] { server.dropConnections(); }, 1, 1},
        {"closed with 1011",
         [&] { server.closeConnections(1011, QStringLiteral("internal error")); }, 1, 1},
        {"mailbox channel failed on the server",
         [&] { server.sendChannelEvent(mailboxTopic, QStringLiteral("phx_error")); }, 1, 0},
    };
    for (const auto &loss : losses) {
        SCOPED_TRACE(loss.name);
        log.entries.clear();
        // Each row subscribes afresh on the same client; the previous row's subscription was
        // cancelled at the end of its iteration.
        const auto subscription = subscribed();
        spinFor(30ms);
        EXPECT_TRUE(log.entries.isEmpty()) << "the first join is no notice";

        // Counts joins so far, so the wait below looks only for the rejoins this loss causes.
        const auto joins = server.receivedFrames(QStringLiteral("phx_join")).size();
        loss.lose();
        ASSERT_TRUE(waitUntil([&] {
            return server.receivedFrames(QStringLiteral("phx_join")).size() ==
                       joins + loss.mailboxCalls + loss.draftsCalls &&
                   server.isJoined(mailboxTopic) && server.isJoined(draftsTopic) &&
                   log.count("mailbox:end") == loss.mailboxCalls &&
                   log.count("drafts:end") == loss.draftsCalls;
        }));
        // Lets a duplicate or late call surface before the counts are checked.
        spinFor(30ms);
        EXPECT_EQ(log.count("mailbox:start"), loss.mailboxCalls);
        EXPECT_EQ(log.count("drafts:start"), loss.draftsCalls);
        ASSERT_TRUE(runTask(subscription.cancel())->finished);
    }
}

TEST_F(RealtimeInvalidationSubscriptionTest, ARefusedRejoinCallsNothingUntilTheChannelIsJoined) {
    // A 10 ms handler makes each call record its start and end on separate turns of the event
    // loop.
    log.handlerDuration = 10ms;
    const auto subscription = subscribed();
    server.setJoinAnswer(mailboxTopic, FakeRealtimeServer::JoinAnswer::error);
    server.dropConnections();
    // At least three mailbox joins means the first join plus at least two refused retries, while
    // drafts has already rejoined and been called once.
    ASSERT_TRUE(waitUntil([&] {
        return server.receivedFrames(mailboxTopic, QStringLiteral("phx_join")).size() >= 3 &&
               log.count("drafts:end") == 1;
    }));
    EXPECT_EQ(log.count("mailbox:start"), 0) << "refused joins are no regained join";

    // Once the server accepts, the retried join succeeds and that regained join calls the mailbox
    // handler exactly once.
    server.setJoinAnswer(mailboxTopic, FakeRealtimeServer::JoinAnswer::ok);
    ASSERT_TRUE(
        waitUntil([&] { return server.isJoined(mailboxTopic) && log.count("mailbox:end") == 1; }));
    spinFor(30ms);
    EXPECT_EQ(log.count("mailbox:start"), 1);
    EXPECT_EQ(log.count("drafts:start"), 1);
}

TEST_F(RealtimeInvalidationSubscriptionTest, NoCallWhenTheLossEndsTheListening) {
    // The rejoins after a drop are held unanswered, so the subscription ends while they are due.
    const auto dropWithRejoinsHeld = [&] {
        // With no answer, the rejoins after the drop stay pending, so each case ends the
        // subscription while they are due.
        server.setJoinAnswer(mailboxTopic, FakeRealtimeServer::JoinAnswer::none);
        server.setJoinAnswer(draftsTopic, FakeRealtimeServer::JoinAnswer::none);
        const auto joins = server.receivedFrames(QStringLiteral("phx_join")).size();
        server.dropConnections();
        // Two new joins: one per channel, both held.
        ASSERT_TRUE(waitUntil(
            [&] { return server.receivedFrames(QStringLiteral("phx_join")).size() == joins + 2; }));
    };
    const struct {
        const char *name;
        std::function<void(const RealtimeInvalidationSubscription &)> end;
    } cases[] = {
        {"turned away with 4000",
         [&](const RealtimeInvalidationSubscription &) {
             // Close codes 4000 and 4999 end the listening: after either, nothing reconnects or
             // rejoins.
             server.closeConnections(4000, QStringLiteral("Project paused"));
         }},
        {"turned away with 4999",
         [&](const RealtimeInvalidationSubscription &) {
             server.closeConnections(4999, QStringLiteral("Project paused"));
         }},
        {"cancelled while joining again",
         [&](const RealtimeInvalidationSubscription &subscription) {
             dropWithRejoinsHeld();
             ASSERT_TRUE(runTask(subscription.cancel())->finished);
         }},
        {"signed out while joining again",
         [&](const RealtimeInvalidationSubscription &) {
             dropWithRejoinsHeld();
             client->closeConnection();
         }},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        log.entries.clear();
        // Earlier rows may have left both joins unanswered, so each row restores normal answers
        // before subscribing.
        server.setJoinAnswer(mailboxTopic, FakeRealtimeServer::JoinAnswer::ok);
        server.setJoinAnswer(draftsTopic, FakeRealtimeServer::JoinAnswer::ok);
        const auto subscription = subscribed();
        entry.end(subscription);
        ASSERT_TRUE(waitUntil([&] { return !client->isConnected(); }));
        // Taken after the disconnect; a reconnect during the spin would raise it.
        const int accepted = server.acceptedConnectionCount();
        // Many times the reconnect and join retry delays.
        spinFor(100ms);
        EXPECT_EQ(server.acceptedConnectionCount(), accepted);
        EXPECT_TRUE(log.entries.isEmpty()) << log.entries.join(' ').toStdString();
        // Cancelling a subscription that has already ended still finishes.
        ASSERT_TRUE(runTask(subscription.cancel())->finished);
    }
}

TEST_F(RealtimeInvalidationSubscriptionTest,
       JoinsBothChannelsWithSelfBroadcastsUnderTheGivenUserID) {
    // The identifier is used as given: no case change, trimming or escaping.
    const QString oddID = QStringLiteral("User ID/Ä");
    const auto outcome = runTask(subscribeToInvalidations(
        client.get(), oddID, log.handler("mailbox"), log.handler("drafts")));
    ASSERT_TRUE(outcome->value);
    const auto joins = server.receivedFrames(QStringLiteral("phx_join"));
    // Exactly two joins, the mailbox first and the drafts second.
    ASSERT_EQ(joins.size(), 2);
    EXPECT_EQ(joins[0].value(QLatin1String("topic")).toString(),
              QStringLiteral("realtime:mailbox:") + oddID);
    EXPECT_EQ(joins[1].value(QLatin1String("topic")).toString(),
              QStringLiteral("realtime:drafts:") + oddID);
    for (const QJsonObject &join : joins) {
        const QJsonObject broadcast = join.value(QLatin1String("payload"))
                                          .toObject()
                                          .value(QLatin1String("config"))
                                          .toObject()
                                          .value(QLatin1String("broadcast"))
                                          .toObject();
        // The join config asks the server to deliver the client's own broadcasts back to it,
        // without acknowledgement.
        EXPECT_EQ(broadcast.value(QLatin1String("self")), QJsonValue(true));
        EXPECT_EQ(broadcast.value(QLatin1String("ack")), QJsonValue(false));
    }
}

TEST_F(RealtimeInvalidationSubscriptionTest, ThreeQuickNoticesWithASlowHandlerRunOneAfterAnother) {
    // With 25 ms per call, the three mailbox notices all arrive while the first call is still
    // running.
    log.handlerDuration = 25ms;
    const auto subscription = subscribed();
    for (int index = 0; index < 3; ++index)
        server.broadcast(mailboxTopic, invalidate);
    server.broadcast(draftsTopic, invalidate);
    ASSERT_TRUE(
        waitUntil([&] { return log.count("mailbox:end") == 3 && log.count("drafts:end") == 1; }));

    QStringList mailboxCalls;
    for (const QString &entry : std::as_const(log.entries)) {
        if (entry.startsWith(QLatin1String("mailbox")))
            mailboxCalls.append(entry);
    }
    // The mailbox calls run one after another: no start comes before the previous call's end.
    EXPECT_EQ(mailboxCalls, (QStringList{"mailbox:start", "mailbox:end", "mailbox:start",
                                         "mailbox:end", "mailbox:start", "mailbox:end"}));
    // The drafts handler does not wait for the mailbox one.
    EXPECT_LT(log.entries.indexOf("drafts:start"), log.entries.lastIndexOf("mailbox:start"));
}

TEST_F(RealtimeInvalidationSubscriptionTest, OnlyInvalidateCallsAHandlerWhateverItsPayload) {
    const auto subscription = subscribed();
    // Neither a different event name nor an upper-case variant calls a handler.
    server.broadcast(mailboxTopic, QStringLiteral("refresh"));
    server.broadcast(draftsTopic, QStringLiteral("INVALIDATE"));
    // An invalidate carrying any payload, even nested with a null, still calls the handler: two
    // mailbox calls in all.
    server.broadcast(mailboxTopic, invalidate, QJsonObject{{QStringLiteral("threadId"), 4}});
    server.broadcast(
        mailboxTopic, invalidate,
        QJsonObject{{QStringLiteral("payload"), QJsonObject{{QStringLiteral("x"), QJsonValue()}}}});
    ASSERT_TRUE(waitUntil([&] { return log.count("mailbox:end") == 2; }));
    spinFor(20ms);
    EXPECT_EQ(log.count("mailbox:start"), 2);
    EXPECT_EQ(log.count("drafts:start"), 0);
}

TEST_F(RealtimeInvalidationSubscriptionTest, NoticesAfterCancelCallNothingAndARunningCallFinishes) {
    // At 40 ms, the first call is still running when cancel starts, and the second notice is
    // queued behind it.
    log.handlerDuration = 40ms;
    const auto subscription = subscribed();
    server.broadcast(mailboxTopic, invalidate);
    server.broadcast(mailboxTopic, invalidate);
    ASSERT_TRUE(waitUntil([&] { return log.count("mailbox:start") == 1; }));

    // Started, not awaited, so the broadcasts below arrive while the cancel is in progress.
    const auto cancelled = startTask(subscription.cancel());
    server.broadcast(mailboxTopic, invalidate);
    server.broadcast(draftsTopic, invalidate);
    ASSERT_TRUE(waitUntil([&] { return cancelled->finished && log.count("mailbox:end") == 1; }));
    spinFor(60ms);
    // The running call finishes, but neither the queued notice nor the notices sent after cancel
    // run.
    EXPECT_EQ(log.entries, (QStringList{"mailbox:start", "mailbox:end"}));

    ASSERT_TRUE(runTask(subscription.cancel())->finished) << "a second cancel is harmless";
}

TEST_F(RealtimeInvalidationSubscriptionTest,
       FailedMailboxJoinRemovesBothChannelsAndNeverJoinsDrafts) {
    // The mailbox is joined before drafts, so its refusal stops the subscription before drafts is
    // tried.
    server.setJoinAnswer(mailboxTopic, FakeRealtimeServer::JoinAnswer::error,
                         QStringLiteral("Unauthorized: You do not have permissions"));
    const auto outcome = subscribe();
    const auto error = outcome->errorAs<RealtimeError>();
    ASSERT_TRUE(error);
    // The error reports a refused join and keeps the server's message as it was sent.
    EXPECT_EQ(error->kind(), RealtimeError::Kind::joinRefused);
    EXPECT_EQ(error->message(), QStringLiteral("Unauthorized: You do not have permissions"));
    EXPECT_TRUE(server.receivedFrames(draftsTopic, QStringLiteral("phx_join")).isEmpty());
    // Refused channels are removed from the client, and with none left the connection closes.
    EXPECT_TRUE(client->channels().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
}

TEST_F(RealtimeInvalidationSubscriptionTest, FailedDraftsJoinLeavesTheMailboxAndRethrows) {
    server.setJoinAnswer(draftsTopic, FakeRealtimeServer::JoinAnswer::error,
                         QStringLiteral("ChannelRateLimitReached: Too many channels"));
    const auto outcome = subscribe();
    const auto error = outcome->errorAs<RealtimeError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("ChannelRateLimitReached: Too many channels"));
    // Drafts failing after the mailbox joined makes the subscription leave the mailbox once before
    // rethrowing the drafts error.
    EXPECT_EQ(server.receivedFrames(mailboxTopic, QStringLiteral("phx_leave")).size(), 1);
    EXPECT_FALSE(server.isJoined(mailboxTopic));
    EXPECT_TRUE(client->channels().isEmpty());
    // With the mailbox left, its notices call nothing.
    server.broadcast(mailboxTopic, invalidate);
    spinFor(30ms);
    EXPECT_TRUE(log.entries.isEmpty());
}

TEST_F(RealtimeInvalidationSubscriptionTest, UnansweredJoinTimesOutAndCleansUp) {
    // The time-out also bounds the opening of the socket: it is long enough for a loaded
    // machine to open one, so that each attempt is a join the server hears.
    RealtimeTimings timings;
    timings.timeout = scaledDeadline(1s);
    timings.joinRetryDelay = 5ms;
    timings.reconnectDelay = 5ms;
    // Two attempts, each bounded by the time-out; the mailbox join never gets an answer.
    timings.maxJoinAttempts = 2;
    // An empty token provider, so joins go out without asking the fixture for a token.
    client = std::make_unique<RealtimeClient>(server.backendURL(), QStringLiteral("public-key"),
                                              RealtimeClient::AccessTokenProvider{}, timings);
    server.setJoinAnswer(mailboxTopic, FakeRealtimeServer::JoinAnswer::none);
    const auto outcome =
        runTask(subscribeToInvalidations(client.get(), userID, log.handler("mailbox"),
                                         log.handler("drafts")),
                20s);
    const auto error = outcome->errorAs<RealtimeError>();
    ASSERT_TRUE(error);
    // The error is a time-out, not a refused join.
    EXPECT_EQ(error->kind(), RealtimeError::Kind::timedOut);
    // The last join may still be on its way to the server when the client gives up on it.
    EXPECT_TRUE(waitUntil([&] {
        return server.receivedFrames(mailboxTopic, QStringLiteral("phx_join")).size() == 2;
    }));
    EXPECT_EQ(server.receivedFrames(mailboxTopic, QStringLiteral("phx_join")).size(), 2);
    // Timing out removes the channel, and the connection closes as in the refused cases.
    EXPECT_TRUE(client->channels().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
}

TEST_F(RealtimeInvalidationSubscriptionTest, SignOutEndsTheListeners) {
    const auto subscription = subscribed();
    // Closing the connection ends both listeners: later notices call nothing and nothing rejoins.
    client->closeConnection();
    server.broadcast(mailboxTopic, invalidate);
    spinFor(30ms);
    EXPECT_TRUE(log.entries.isEmpty());
    // Cancelling after the connection was closed still finishes.
    ASSERT_TRUE(runTask(subscription.cancel())->finished) << "cancel after sign-out is harmless";
    ASSERT_TRUE(waitUntil([&] { return server.openConnectionCount() == 0; }));
}

} // namespace realtime_invalidation_subscription_test
} // namespace kestrevale
