// What the services make of replies a server gone wrong sends: error bodies that are no message
// (HTML pages, dumps, control characters) and bodies far beyond what a reply should hold.
#include "BackendDataFixture.h"
#include "ControlPlaneTestSupport.h"

#include "services/ReplySizeLimit.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/PostgrestError.h"

#include <QNetworkAccessManager>

using namespace kestrevale;
using namespace kestrevale::testing;
using namespace std::chrono_literals;

namespace server_replies_test {

// 1,048,576 bytes, so 50 * mebibyte is 52,428,800.
constexpr qint64 mebibyte = 1024 * 1024;

// The description for any reply past its size cap, whether it carries an error or a success body.
const QString tooMuchData = QStringLiteral("The server sent too much data.");

class ServerRepliesTest : public BackendDataFixture {
protected:
    // A new client for each case aims at that case's server, while every case shares one network
    // manager.
    ControlPlaneClient controlPlane(const QUrl &base) const {
        DesktopEnvironment environment;
        environment.controlPlaneURL = base;
        return ControlPlaneClient(environment, network, 10s);
    }

    // Mutable so the const controlPlane() can hand it to the client by reference.
    mutable QNetworkAccessManager network;
};

// A reply the server sends, and the description the failure must show for it.
struct ErrorTextCase {
    const char *name;
    FakeHttpReply reply;
    QString shown;
};

// An error body is shown only if it is a single line, under no HTML type or tag, with no control
// characters and at most 200 characters; otherwise the status line stands in for it. An empty body
// gives a generic text, and a body past the cap gives tooMuchData.
TEST_F(ServerRepliesTest, AnErrorBodyReachesTheStatusLineOnlyAsOneShortPlainLine) {
    const QByteArray page = "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>"
                            "<body><h1>Bad Gateway</h1></body></html>\n";
    const ErrorTextCase cases[] = {
        {"HTML page", FakeHttpReply::status(502, page, "text/html; charset=utf-8"),
         QStringLiteral("The server answered 502.")},
        {"HTML without a type", FakeHttpReply::status(502, "<html>Bad gateway</html>"),
         QStringLiteral("The server answered 502.")},
        {"one line of HTML declared as such", FakeHttpReply::status(503, "Down", "text/html"),
         QStringLiteral("The server answered 503.")},
        {"two lines", FakeHttpReply::status(500, "Error\nat line 3"),
         QStringLiteral("The server answered 500.")},
        {"a paragraph separator", FakeHttpReply::status(500, "Error\u2029more"),
         QStringLiteral("The server answered 500.")},
        {"terminal escapes", FakeHttpReply::status(500, "\x1b[31mError\x1b[0m"),
         QStringLiteral("The server answered 500.")},
        {"201 characters", FakeHttpReply::status(500, QByteArray(201, 'x')),
         QStringLiteral("The server answered 500.")},
        {"200 characters", FakeHttpReply::status(500, QByteArray(200, 'x')),
         QString(200, QLatin1Char('x'))},
        {"200 characters outside the basic plane",
         FakeHttpReply::status(500, QString::fromUtf8("\xF0\x9F\x98\x80").repeated(200).toUtf8()),
         QString::fromUtf8("\xF0\x9F\x98\x80").repeated(200)},
        {"a line ended by a line break", FakeHttpReply::status(404, "thread not found\n"),
         QStringLiteral("thread not found")},
        {"a short JSON error", FakeHttpReply::json(404, R"({"error":"Thread not found"})"),
         QStringLiteral(R"({"error":"Thread not found"})")},
        {"an empty body", FakeHttpReply::status(500), QStringLiteral("Request failed.")},
        {"a huge error page", FakeHttpReply::sized(502, "<html>", 50 * mebibyte, "text/html"),
         tooMuchData},
    };
    // Each case gets its own server, so no route carries over from the case before.
    for (const ErrorTextCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        FakeHttpServer server;
        ASSERT_TRUE(server.listen());
        server.on("POST", "/api/actions/schedule/cancel", entry.reply);
        const Failure failure = failureOf(
            controlPlane(server.url()).cancelScheduledAction(session, {.linkedAccountID = "a"}));
        ASSERT_EQ(failure.kind, Failure::Kind::desktop) << failure;
        EXPECT_EQ(failure.description, entry.shown);
    }
}

// Gateway errors, read through describe(), follow the same rules: a short message is shown, a
// multi-line one or an HTML page gives the status line.
TEST_F(ServerRepliesTest, TheGatewaysErrorsReadTheSameWay) {
    const ErrorTextCase cases[] = {
        {"HTML page of a proxy",
         FakeHttpReply::status(502, "<html>Bad gateway</html>", "text/html"),
         QStringLiteral("The server answered 502.")},
        {"a message spanning lines",
         gatewayError(500, QStringLiteral("XX000"), QStringLiteral("boom\nCONTEXT: line 1")),
         QStringLiteral("The server answered 500.")},
        {"a short message",
         gatewayError(401, QStringLiteral("PGRST303"), QStringLiteral("JWT expired")),
         QStringLiteral("JWT expired")},
    };
    for (const ErrorTextCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        // failTable makes the table answer with this case's reply, replacing the previous case's
        // reply.
        gateway.failTable(QStringLiteral("gmail_messages"), entry.reply);
        try {
            awaitTask(client->fetchMessagesPage(QStringLiteral("t1"), std::nullopt, 100));
            // Reached only when the read returns instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const PostgrestError &error) {
            EXPECT_EQ(describe(error), entry.shown);
        }
    }
}

// A body of exactly ReplySizeLimit::defaultBytes passes; one byte more fails, whether the length
// is declared up front or the body is sent in chunks.
TEST_F(ServerRepliesTest, AControlPlaneReplyPastEightMebibytesIsCutOffAsSoonAsItPassesTheCap) {
    const QByteArray ok = R"({"ok":true})";
    struct Case {
        const char *name;
        qint64 size;
        bool chunked;
        bool fits;
    };
    const Case cases[] = {
        {"exactly the cap", ReplySizeLimit::defaultBytes, false, true},
        {"one byte more, declared", ReplySizeLimit::defaultBytes + 1, false, false},
        {"one byte more, not declared", ReplySizeLimit::defaultBytes + 1, true, false},
        {"50 MiB, declared", 50 * mebibyte, false, false},
        {"50 MiB, not declared", 50 * mebibyte, true, false},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        FakeHttpServer server;
        ASSERT_TRUE(server.listen());
        // JSON allows the trailing spaces that pad the body out.
        server.on("POST", "/api/actions/schedule/cancel",
                  FakeHttpReply::sized(200, ok, entry.size, "application/json", entry.chunked));
        const Failure failure = failureOf(
            controlPlane(server.url()).cancelScheduledAction(session, {.linkedAccountID = "a"}));
        // A reply within the cap must succeed outright, padding and all.
        if (entry.fits) {
            EXPECT_EQ(failure.kind, Failure::Kind::none) << failure;
            continue;
        }
        ASSERT_EQ(failure.kind, Failure::Kind::desktop) << failure;
        EXPECT_EQ(failure.description, tooMuchData);
        // A declared length stops the reply before its body: only what the network held when
        // the client hung up went out, never the whole body.
        if (entry.size == 50 * mebibyte && !entry.chunked) {
            // Well under the 50 MiB body, showing that the client stopped reading instead of
            // draining the reply.
            EXPECT_LT(server.streamedBodyBytes(), 30 * mebibyte);
        }
    }
}

TEST_F(ServerRepliesTest, SnapshotReadsHoldUpToSixtyFourMebibytesAndOtherReadsEight) {
    // One message of 9 MiB: too big for a thread's own read, not for the snapshot.
    QJsonObject big = messageRow(QStringLiteral("m1"), QStringLiteral("t1"), minutesBefore(1));
    // 9 * mebibyte is 9,437,184 characters, over the 8 MiB cap on a thread's read but under the
    // snapshot's 64 MiB.
    big.insert(QStringLiteral("html_body"), QString(9 * mebibyte, QLatin1Char('a')));
    gateway.setRows(QStringLiteral("gmail_messages"), {big});
    gateway.setRows(QStringLiteral("gmail_threads"),
                    {threadRow(QStringLiteral("t1"), minutesBefore(1))});

    const MailboxSnapshot snapshot = awaitTask(client->loadMailboxSnapshot());
    EXPECT_EQ(snapshot.messagesByThread.value(QStringLiteral("t1")).value(0).htmlBody.size(),
              9 * mebibyte);
    const Failure thread =
        failureOf(client->fetchMessagesPage(QStringLiteral("t1"), std::nullopt, 100));
    EXPECT_EQ(thread.description, tooMuchData) << thread;

    // Past 64 MiB a snapshot read fails too, whether or not the length was declared.
    for (const bool chunked : {false, true}) {
        // A 100 MiB body that opens as a JSON array passes the 64 MiB cap and fails before it
        // could be parsed.
        gateway.failTable(
            QStringLiteral("gmail_messages"),
            FakeHttpReply::sized(200, "[", 100 * mebibyte, "application/json", chunked));
        const Failure load = failureOf(client->loadMailboxSnapshot());
        EXPECT_EQ(load.description, tooMuchData) << load;
    }
}

TEST_F(ServerRepliesTest, ABodyCutOffMidwayFailsAsALostConnection) {
    // The header declares 5000 bytes, but only a few arrive before the server ends the reply.
    gateway.failTable(QStringLiteral("gmail_messages"),
                      FakeHttpReply::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                         "Content-Length: 5000\r\n\r\n[{\"id\":\"m1\""));
    const Failure failure =
        failureOf(client->fetchMessagesPage(QStringLiteral("t1"), std::nullopt, 100));
    // A transport failure, not a parse error of the partial JSON.
    EXPECT_EQ(failure.kind, Failure::Kind::transport) << failure;
}

} // namespace server_replies_test
