// A request ends once, with what it belongs to: a gateway request with its client, any request
// with its network manager. Its task hears of it there and then, even when the request had not
// gone out yet, and nothing of it reaches the server afterwards.

#include "services/NetworkTransportError.h"
#include "services/ReplyInFlight.h"
#include "services/SentOnceRequest.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/PostgrestClient.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"
#include "support/FakeHttpServer.h"
#include "support/FakeRestGateway.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrevale;
using namespace std::chrono_literals;

namespace request_end_test {

const QString userToken = QStringLiteral("user-access-token");

enum class Server { gateway, controlPlane };

template <typename T> QCoro::Task<> endOf(QCoro::Task<T> task) {
    co_await std::move(task);
}

class RequestEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gateway.listen());
        gateway.acceptAccessToken(userToken);
        ASSERT_TRUE(controlPlane.listen());
        // Whatever arrives is held: the request is out until its client or network goes.
        gateway.failTable(QStringLiteral("drafts"), FakeHttpReply::never());
        controlPlane.on("POST", "/api/actions/send-now", FakeHttpReply::never());
    }

    void makeClients() {
        network = std::make_unique<QNetworkAccessManager>();
        rest = std::make_unique<PostgrestClient>(
            gateway.url(), gateway.publicKey(), network.get(),
            []() -> QCoro::Task<std::optional<QString>> { co_return userToken; });
        DesktopEnvironment environment;
        environment.controlPlaneURL = controlPlane.url();
        actions = std::make_unique<ControlPlaneClient>(environment, *network);
    }

    // New clients, and the server a row speaks to with nothing of the rows before it recorded.
    FakeHttpServer &freshClientsFor(Server which) {
        makeClients();
        FakeHttpServer &server = which == Server::gateway ? gateway.server() : controlPlane;
        server.clearRequests();
        return server;
    }

public:
    // The requests a row starts, each as a task whose end is recorded.
    std::shared_ptr<TaskOutcome<void>> saveDraft() {
        QCoro::Task<QJsonValue> write = rest->upsert(
            QStringLiteral("drafts"), QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")}},
            PostgrestUpsertOptions{.onConflict = QStringLiteral("id")});
        return startTask(endOf(std::move(write)));
    }
    // A write that must reach the gateway at most once, as a conversation's state is.
    std::shared_ptr<TaskOutcome<void>> writeOnce() {
        QCoro::Task<QJsonValue> write = rest->upsert(
            QStringLiteral("drafts"), QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")}},
            PostgrestUpsertOptions{.onConflict = QStringLiteral("id"), .sentOnce = true});
        return startTask(endOf(std::move(write)));
    }
    std::shared_ptr<TaskOutcome<void>> readDrafts() {
        QCoro::Task<QJsonValue> read = rest->select(PostgrestQuery(QStringLiteral("drafts")));
        return startTask(endOf(std::move(read)));
    }
    std::shared_ptr<TaskOutcome<void>> sendDraft() {
        const SupabaseSession session{.accessToken = userToken, .user = {.id = "user-1"}};
        QCoro::Task<SendNowResponse> send = actions->sendNow(session, QStringLiteral("d1"));
        return startTask(endOf(std::move(send)));
    }

protected:
    FakeRestGateway gateway;
    FakeHttpServer controlPlane;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<PostgrestClient> rest;
    std::unique_ptr<ControlPlaneClient> actions;
};

TEST_F(RequestEndTest, ARequestEndsOnceWithWhatItBelongsToAndNothingOfItGoesOutAfterwards) {
    enum class Gone { client, network };
    const struct {
        const char *name;
        std::shared_ptr<TaskOutcome<void>> (RequestEndTest::*start)();
        Server server;
        Gone gone;
        // Gone once the server has the request, rather than in the turn that sent it.
        bool whileOut;
        // How many of it the server may have: Qt holds a request with a body for the event loop,
        // which never comes for it, but hands a GET to its network thread in the call that makes
        // it, so a read may have left before its client went. Its answer reaches nothing.
        int reachesServerAtMost;
    } cases[] = {
        {"a draft's save, its client gone before it went out", &RequestEndTest::saveDraft,
         Server::gateway, Gone::client, false, 0},
        {"a write sent once, its client gone before it went out", &RequestEndTest::writeOnce,
         Server::gateway, Gone::client, false, 0},
        {"a read, its client gone in the turn that made it", &RequestEndTest::readDrafts,
         Server::gateway, Gone::client, false, 1},
        {"a draft's save, its network gone while it is out", &RequestEndTest::saveDraft,
         Server::gateway, Gone::network, true, 1},
        {"a send, its network gone before it went out", &RequestEndTest::sendDraft,
         Server::controlPlane, Gone::network, false, 0},
        {"a send, its network gone while it is out", &RequestEndTest::sendDraft,
         Server::controlPlane, Gone::network, true, 1},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        FakeHttpServer &server = freshClientsFor(row.server);

        const auto outcome = (this->*row.start)();
        if (row.whileOut) {
            ASSERT_TRUE(server.waitForRequests(1));
        }
        if (row.gone == Gone::client)
            rest.reset();
        else
            network.reset();

        // Ended there and then, as failed: nothing waits for an answer that cannot come.
        EXPECT_TRUE(outcome->finished);
        EXPECT_TRUE(outcome->errorAs<NetworkTransportError>().has_value());
        // Nothing of it goes out later, and nothing of it comes back to a task that has ended.
        spinFor(scaledDeadline(300ms));
        EXPECT_LE(server.requestCount(), row.reachesServerAtMost);

        actions.reset();
        rest.reset();
        network.reset();
        gateway.server().closeAllConnections();
        controlPlane.closeAllConnections();
    }
}

// Qt 6.4 starts a request with a body that was aborted before it went out, and finishes its reply
// a second time. Whatever a reply signals once its task has ended reaches nothing of that task.
TEST_F(RequestEndTest, AReplyThatFinishesAgainReachesNoTaskThatHasEnded) {
    const struct {
        const char *name;
        std::shared_ptr<TaskOutcome<void>> (RequestEndTest::*start)();
        Server server;
    } cases[] = {
        {"a draft's save", &RequestEndTest::saveDraft, Server::gateway},
        {"a send", &RequestEndTest::sendDraft, Server::controlPlane},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        FakeHttpServer &server = freshClientsFor(row.server);
        const auto outcome = (this->*row.start)();
        ASSERT_TRUE(server.waitForRequests(1));
        const QList<QNetworkReply *> replies = network->findChildren<QNetworkReply *>();
        ASSERT_EQ(replies.size(), 1);
        const QPointer<QNetworkReply> reply = replies.first();

        reply->abort();
        ASSERT_TRUE(outcome->finished);
        EXPECT_TRUE(outcome->errorAs<NetworkTransportError>().has_value());
        // Its owner lets it go from the event loop: it is still there to finish again.
        ASSERT_TRUE(reply);
        emit reply->finished();
        spinFor(scaledDeadline(50ms));

        actions.reset();
        rest.reset();
        network.reset();
        gateway.server().closeAllConnections();
        controlPlane.closeAllConnections();
    }
}

// Stopped in the turn that sent it, a write never reaches the server and its reply finishes once,
// whether Qt sends its body as it goes or buffers it first.
TEST_F(RequestEndTest, AStoppedRequestNeverGoesOutAndFinishesOnce) {
    for (const bool sentOnce : {true, false}) {
        SCOPED_TRACE(sentOnce ? "sent once" : "buffered");
        makeClients();
        controlPlane.clearRequests();
        QNetworkRequest request(controlPlane.url("/api/actions/send-now"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        if (sentOnce)
            markSentOnce(request);
        QNetworkReply *reply = startHttpRequest(*network, request, "POST", "{}");
        int finished = 0;
        QObject::connect(reply, &QNetworkReply::finished, reply, [&finished] { ++finished; });

        stopRequest(*reply);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
        spinFor(scaledDeadline(300ms));
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(controlPlane.requestCount(), 0);

        actions.reset();
        rest.reset();
        network.reset();
    }
}

} // namespace request_end_test
