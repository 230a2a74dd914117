/*
 * Tests the FakeHttpServer test double through a real QNetworkAccessManager. It checks what the
 * server records of a request and how it routes by method and path. It also checks that requests
 * are served in turn over kept-alive connections, that failure replies reach Qt as transport
 * errors, and how waitForRequests and closeAllConnections act on a held request.
 */
#include "support/FakeHttpServer.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrevale;
using namespace std::chrono_literals;

namespace fake_http_server_test {

// How a request ended; status is an invalid QVariant when no status line was read.
struct Outcome {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QVariant status;
    QByteArray body;
    QByteArray contentType;
};

// Sends one request and blocks until Qt finishes it, whether it succeeds or fails, then copies out
// what the reply held.
Outcome send(QNetworkAccessManager &network, const QUrl &url, const QByteArray &method = "GET",
             const QByteArray &body = {}, int timeoutMs = 5000) {
    QNetworkRequest request(url);
    // Qt aborts the request when no data moves for timeoutMs.
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    Outcome outcome{reply->error(),
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute),
                    {},
                    reply->rawHeader("Content-Type")};
    // The body stays empty when the reply is no longer open.
    if (reply->isOpen())
        outcome.body = reply->readAll();
    return outcome;
}

class FakeHttpServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    FakeHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(FakeHttpServerTest, RecordsEveryPartOfTheRequest) {
    server.on("POST", "/api/a b", FakeHttpReply::json(201, QJsonObject{{"ok", true}}));
    QNetworkRequest request(QUrl::fromEncoded(
        "http://127.0.0.1:" + QByteArray::number(server.port()) + "/api/a%20b?x=1%2B2&y=a+b&flag"));
    request.setRawHeader("X-Custom", "Value");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray(R"({"k":1})")));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());

    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    EXPECT_EQ(reply->readAll(), R"({"ok":true})");
    ASSERT_EQ(server.requestCount(), 1);
    const FakeHttpRequest sent = server.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    // The path is recorded decoded, while rawQuery keeps the bytes as sent.
    EXPECT_EQ(sent.path, "/api/a b");
    EXPECT_EQ(sent.rawQuery, "x=1%2B2&y=a+b&flag");
    // Query items are decoded with "+" read as a space and "%2B" as "+"; a key without "=" gets an
    // empty value.
    const QList<std::pair<QString, QString>> items{{"x", "1+2"}, {"y", "a b"}, {"flag", ""}};
    EXPECT_EQ(sent.queryItems, items);
    // Header lookups ignore case.
    EXPECT_EQ(sent.header("x-custom"), "Value");
    EXPECT_TRUE(sent.hasHeader("HOST"));
    EXPECT_FALSE(sent.hasHeader("Authorization"));
    EXPECT_EQ(sent.body, R"({"k":1})");
    EXPECT_EQ(sent.jsonBody().toObject().value("k").toInt(), 1);
}

TEST_F(FakeHttpServerTest, RoutesByMethodAndPathWithFallbackAndHandlers) {
    server.on("GET", "/one", FakeHttpReply::status(200, "first"));
    // A second route for the same method and path replaces the first.
    server.on("GET", "/one", FakeHttpReply::status(200, "replaced"));
    // An empty method matches any method on that path.
    server.on("", "/any", FakeHttpReply::status(202, "any method"));
    server.on("POST", "/echo", [](const FakeHttpRequest &request) {
        return FakeHttpReply::status(200, request.body.toUpper(), "text/plain");
    });

    EXPECT_EQ(send(network, server.url("/one")).body, "replaced");
    // A known path asked for with another method answers 404.
    EXPECT_EQ(send(network, server.url("/one"), "POST").status.toInt(), 404);
    EXPECT_EQ(send(network, server.url("/any"), "DELETE").status.toInt(), 202);
    const Outcome echoed = send(network, server.url("/echo"), "POST", "shout");
    EXPECT_EQ(echoed.body, "SHOUT");
    EXPECT_EQ(echoed.contentType, "text/plain");
    // Without a fallback, an unmatched request gets "Not Found".
    EXPECT_EQ(send(network, server.url("/missing")).body, "Not Found");

    server.setFallback(FakeHttpReply::status(418, "teapot"));
    EXPECT_EQ(send(network, server.url("/missing")).status.toInt(), 418);
    // Unmatched requests are still recorded, both before and after the fallback was set.
    EXPECT_EQ(server.requestsTo("/missing").size(), 2);
}

TEST_F(FakeHttpServerTest, KeepsConnectionsAliveAndAnswersInOrder) {
    // The slow reply waits 20 ms before it is sent.
    server.on("GET", "/slow", FakeHttpReply::status(200, "slow").after(20ms));
    server.on("GET", "/fast", FakeHttpReply::status(200, "fast"));
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(send(network, server.url("/slow")).body, "slow");
        EXPECT_EQ(send(network, server.url("/fast")).body, "fast");
    }
    // All six requests reached the server.
    EXPECT_EQ(server.requestCount(), 6);
}

TEST_F(FakeHttpServerTest, FailuresReachTheClientAsTransportErrors) {
    struct Case {
        const char *name;
        FakeHttpReply reply;
        int timeoutMs;
        bool statusRead;
    };
    // Only the truncated reply gets its status line out before failing; the last two rows fail by
    // Qt's 100 ms transfer timeout.
    const Case cases[] = {
        {"dropped", FakeHttpReply::dropConnection(), 5000, false},
        {"reset", FakeHttpReply::resetConnection(), 5000, false},
        {"garbage", FakeHttpReply::raw("SSH-2.0-not-http\r\n\r\n"), 5000, false},
        {"truncated", FakeHttpReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), 5000,
         true},
        {"never", FakeHttpReply::never(), 100, false},
        {"slower than the time-out", FakeHttpReply::status(200).after(2s), 100, false},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Registering the route again replaces the previous row's reply.
        server.on("GET", "/fail", testCase.reply);
        const Outcome outcome = send(network, server.url("/fail"), "GET", {}, testCase.timeoutMs);
        EXPECT_NE(outcome.error, QNetworkReply::NoError);
        EXPECT_EQ(outcome.status.isValid(), testCase.statusRead);
    }
}

TEST_F(FakeHttpServerTest, WaitsForRequestsAndClosesHeldConnections) {
    server.on("GET", "/held", FakeHttpReply::never());
    QNetworkRequest request(server.url("/held"));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    ASSERT_TRUE(server.waitForRequests(1));
    // A never() reply keeps the request open.
    EXPECT_FALSE(reply->isFinished());
    // Qt sends a request again when its connection closes before any reply byte.
    server.on("GET", "/held", FakeHttpReply::dropConnection());
    // The resent request is dropped as well, so the reply ends in an error instead of waiting
    // again.
    server.closeAllConnections();
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
}

} // namespace fake_http_server_test
