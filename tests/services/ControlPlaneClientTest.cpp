/*
 * Runs the control-plane client against a local fake HTTP server. The tests cover how paths
 * resolve against the configured base, and the exact JSON body, headers and bearer token each
 * action posts. They check the attachment query encoding and which failure kind each bad reply
 * gives. They check that an action is never sent twice or turned into a GET when redirected or cut
 * off, that tokens are refused for plain HTTP to other hosts, and that calls run concurrently.
 * Outcomes are read through failureOf, whose Failure kinds the switch in BadRepliesGiveTheirErrors
 * lists.
 */
#include "ControlPlaneTestSupport.h"

#include "services/control_plane/ControlPlaneClient.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrevale;
using namespace std::chrono_literals;

namespace control_plane_client_test {

// Text that is not valid JSON yields an empty object here, so a broken expected body would compare
// as {}.
QJsonObject parseObject(const char *json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A thread in camel-case keys. It is the reply for most actions and the source of
// expectedThread().
const char *const threadJson = R"({
    "id": "thread-1", "linkedAccountId": "account-1", "providerThreadId": "gmail-1",
    "subject": "Lunch", "snippet": "Noon?", "participants": [{"email": "ana@example.com"}],
    "unreadCount": 0, "messageCount": 2, "lastMessageAt": "2024-05-01T12:00:00Z",
    "labels": ["INBOX"], "triageStatus": "done", "pinned": false})";

// The same thread in snake-case keys, which must decode to an equal value.
const char *const snakeThreadJson = R"({
    "id": "thread-1", "linked_account_id": "account-1", "provider_thread_id": "gmail-1",
    "subject": "Lunch", "snippet": "Noon?", "participants": [{"email": "ana@example.com"}],
    "unread_count": 0, "message_count": 2, "last_message_at": "2024-05-01T12:00:00Z",
    "labels": ["INBOX"], "triage_status": "done", "pinned": false})";

// Decoded with the client's own decoder, so the tests compare against what that decoder yields for
// the camel-case text.
ThreadSummary expectedThread() {
    return decodeJson<ThreadSummary>(QByteArray(threadJson));
}

// For example, withThread("{}", "false") gives {"ok":false,"thread":{}}.
QByteArray withThread(const char *thread, const char *ok = "true") {
    return QByteArray(R"({"ok":)") + ok + R"(,"thread":)" + thread + "}";
}

// Headers Qt's HTTP stack adds on its own to every request, like any HTTP client does.
const QList<QByteArray> transportHeaders{
    "host", "connection", "accept-encoding", "accept-language", "user-agent", "content-length"};

class ControlPlaneClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Five seconds by default; tests that need a different time-out go through clientFor.
    ControlPlaneClient client(std::chrono::milliseconds timeout = 5s) const {
        return clientFor(server.url(), timeout);
    }

    // Only the control-plane URL is set in the environment, so any other setting the client reads
    // stays default.
    ControlPlaneClient clientFor(const QUrl &base, std::chrono::milliseconds timeout = 5s) const {
        DesktopEnvironment environment;
        environment.controlPlaneURL = base;
        return ControlPlaneClient(environment, network, timeout);
    }

    // `ours` is taken by value, so adding the transport names changes only this copy. Any header
    // outside both lists fails the check.
    static void expectOnlyHeaders(const FakeHttpRequest &request, QList<QByteArray> ours) {
        ours += transportHeaders;
        for (const QByteArray &name : request.headerNames())
            EXPECT_TRUE(ours.contains(name)) << "unexpected header " << name.toStdString();
    }

    FakeHttpServer server;
    // Mutable so that the const client() helpers can hand the manager to a new client.
    mutable QNetworkAccessManager network;
    // The token holds dot, dash, underscore, plus, slash and equals signs, so the header checks
    // show it is sent unaltered.
    const SupabaseSession session{.accessToken = "eyJhbGciOi.J9-token_+/=",
                                  .refreshToken = "refresh",
                                  .user = {.id = "user-1"}};
};

TEST_F(ControlPlaneClientTest, ResolvesPathsAgainstTheBaseAsRelativeReferences) {
    struct Case {
        const char *base;
        const char *path;
        const char *expected; // empty: no URL
    };
    // Paths resolve as relative references. A leading slash goes to the root, and a base without a
    // trailing slash loses its last segment: "/base" plus "api/x" gives "/api/x", while "/a/b/c"
    // gives "/a/b/api/x". The base's query and fragment are dropped. A base that is not
    // hierarchical, or an empty one, forms no URL.
    const Case cases[] = {
        {"http://localhost:3000", "/api/actions/ai", "http://localhost:3000/api/actions/ai"},
        {"http://localhost:3000", "api/desktop/native/releases/latest",
         "http://localhost:3000/api/desktop/native/releases/latest"},
        {"https://cp.example.com/base/", "api/x", "https://cp.example.com/base/api/x"},
        {"https://cp.example.com/base", "api/x", "https://cp.example.com/api/x"},
        {"https://cp.example.com/a/b/c", "api/x", "https://cp.example.com/a/b/api/x"},
        {"https://cp.example.com/base/", "/api/x", "https://cp.example.com/api/x"},
        {"https://cp.example.com:8443/a/b?q=1#top", "/api/x", "https://cp.example.com:8443/api/x"},
        {"https://cp.example.com/a/?q=1#top", "api/x", "https://cp.example.com/a/api/x"},
        {"mailto:someone@example.com", "/api/x", ""},
        {"", "/api/x", ""},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(std::string(testCase.base) + " + " + testCase.path);
        const std::optional<QUrl> url =
            clientFor(QUrl(QString::fromUtf8(testCase.base))).requestURL(testCase.path);
        if (*testCase.expected == '\0') {
            EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
        } else {
            ASSERT_TRUE(url.has_value());
            EXPECT_EQ(url->toString(), QString::fromUtf8(testCase.expected));
        }
    }
}

TEST_F(ControlPlaneClientTest, EveryActionPostsItsBodyToItsPathWithTheBearerToken) {
    ThreadMessage message;
    message.id = "message-1";
    // A null reply stands for the standard thread wrapper. expectedBody is compared as parsed
    // JSON, so key order and line breaks in it do not matter.
    const struct Case {
        const char *path;
        const char *reply;
        const char *expectedBody;
        std::function<void(const ControlPlaneClient &, const SupabaseSession &)> call;
    } cases[] = {
        {"/api/actions/thread-mutate", nullptr,
         R"({"linkedAccountId":"account-1","operation":"mark_unread","threadId":"thread-1"})",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             // markUnread goes out as "mark_unread" in the posted body.
             const auto response = awaitTask(
                 client.mutateThread(session, {.linkedAccountID = "account-1",
                                               .operation = ThreadMutationOperation::markUnread,
                                               .threadID = "thread-1"}));
             EXPECT_TRUE(response.ok);
             EXPECT_EQ(response.thread, expectedThread());
         }},
        {"/api/actions/thread-label", nullptr,
         R"({"labelId":"Label_7","linkedAccountId":"account-1","operation":"move",
             "threadId":"thread-1"})",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             const auto response = awaitTask(
                 client.mutateThreadLabel(session, {.labelID = "Label_7",
                                                    .linkedAccountID = "account-1",
                                                    .operation = ThreadLabelMutationOperation::move,
                                                    .threadID = "thread-1"}));
             EXPECT_EQ(response.thread, expectedThread());
         }},
        {"/api/actions/schedule",
         R"({"ok":true,"execute_at":"2024-05-02T09:00:00Z","preview_only":false,
             "scheduled_action_id":"sa-1","trigger_run_id":null})",
         R"({"actionType":"unsnooze","linkedAccountId":"account-1","previewOnly":false,
             "scheduleInput":"Tomorrow 9am","threadId":"thread-1","timezone":"Europe/Berlin"})",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             // The reply's snake-case keys decode, and the null run identifier and false
             // preview_only equal the defaults left out of the expected value.
             const auto response = awaitTask(
                 client.scheduleAction(session, {.actionType = ScheduledActionType::unsnooze,
                                                 .linkedAccountID = "account-1",
                                                 .scheduleInput = "Tomorrow 9am",
                                                 .threadID = "thread-1",
                                                 .timezone = "Europe/Berlin"}));
             const ScheduleActionResponse expected{
                 .ok = true, .executeAt = "2024-05-02T09:00:00Z", .scheduledActionID = "sa-1"};
             EXPECT_EQ(response, expected);
         }},
        {"/api/actions/schedule/cancel", R"({"ok":false})",
         R"({"actionType":"send_later","draftId":"draft-1","linkedAccountId":"account-1"})",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             // "ok":false decodes into a normal response; it is not turned into a failure.
             const auto response = awaitTask(client.cancelScheduledAction(
                 session, {.actionType = ScheduledActionType::sendLater,
                           .draftID = "draft-1",
                           .linkedAccountID = "account-1"}));
             EXPECT_FALSE(response.ok);
         }},
        {"/api/actions/send-now", R"({"ok":true,"result":{"id":"m-9","thread_id":"t-9"}})",
         R"({"draftId":"draft \"1\""})",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             // The quotes in the draft identifier must be escaped in the JSON body.
             const auto response = awaitTask(client.sendNow(session, "draft \"1\""));
             const SendNowResponse expected{.ok = true, .result = {.id = "m-9", .threadID = "t-9"}};
             EXPECT_EQ(response, expected);
         }},
        {"/api/actions/mailbox-labels",
         R"({"ok":true,"labels":[{"id":"Label_7","linked_account_id":"account-1",
             "name":"Travel","type":"user"}]})",
         R"({})",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             // An empty request serialises to an empty object.
             const auto response = awaitTask(client.listMailboxLabels(session, {}));
             ASSERT_EQ(response.labels.size(), 1);
             EXPECT_EQ(response.labels[0].name, "Travel");
             EXPECT_EQ(response.labels[0].linkedAccountID, "account-1");
         }},
        {"/api/actions/ai",
         R"({"action":"translate","replacement_text":"Hola","summary":"Translated."})",
         R"({"action":"fix-grammar","linkedAccountId":"account-1","draftId":"draft-1",
             "selectionText":"","draftHtml":"<p>hi</p>","draftPlainText":"hi",
             "threadMessages":[]})",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             // selectionText and threadMessages are sent empty although the request never set
             // them.
             const auto patch =
                 awaitTask(client.requestAIAssist(session, {.action = AIAction::fixGrammar,
                                                            .linkedAccountID = "account-1",
                                                            .draftID = "draft-1",
                                                            .draftHTML = "<p>hi</p>",
                                                            .draftPlainText = "hi"}));
             const AIPatch expected{
                 .action = "translate", .replacementText = "Hola", .summary = "Translated."};
             EXPECT_EQ(patch, expected);
         }},
        {"/api/actions/calendar-event", R"({"event":{"id":"ev-1","html_link":null}})",
         R"({"linkedAccountId":"account-1","proposal":{"title":"Lunch","description":"",
             "attendees":["ana@example.com"],"startIso":"2024-05-02T12:00:00Z",
             "endIso":"2024-05-02T13:00:00Z","timezone":"UTC"}})",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             // A null html_link decodes to the default link field.
             const auto response =
                 awaitTask(client.createCalendarEvent(session, "account-1",
                                                      {.title = "Lunch",
                                                       .attendees = {"ana@example.com"},
                                                       .startISO = "2024-05-02T12:00:00Z",
                                                       .endISO = "2024-05-02T13:00:00Z",
                                                       .timezone = "UTC"}));
             EXPECT_EQ(response.event, (ControlPlaneEventLink{.id = "ev-1"}));
         }},
    };

    // Each case clears the request log first, so the count and last request belong to this action
    // alone.
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.path);
        server.clearRequests();
        server.on("POST", testCase.path,
                  FakeHttpReply::json(200, testCase.reply ? QByteArray(testCase.reply)
                                                          : withThread(threadJson)));
        // A new client is built for every case, all sharing the fixture's network manager.
        testCase.call(client(), session);

        ASSERT_EQ(server.requestCount(), 1);
        const FakeHttpRequest sent = server.lastRequest();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, testCase.path);
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        EXPECT_EQ(sent.header("Authorization"), "Bearer " + session.accessToken.toUtf8());
        // Besides the transport headers, an action may carry only its content type and
        // authorisation.
        expectOnlyHeaders(sent, {"content-type", "authorization"});
        EXPECT_EQ(sent.jsonBody(), parseObject(testCase.expectedBody)) << sent.body.toStdString();
    }
}

// The send-now body must carry no member besides draftId.
TEST_F(ControlPlaneClientTest, SendNowPostsAnObjectWithExactlyOneMember) {
    server.on("POST", "/api/actions/send-now",
              FakeHttpReply::json(200, R"({"ok":true,"result":{"id":"m","threadId":"t"}})"));
    awaitTask(client().sendNow(session, "d-42"));
    const QJsonObject body = server.lastRequest().jsonBody().toObject();
    EXPECT_EQ(body.keys(), QStringList{"draftId"});
    EXPECT_EQ(body.value("draftId"), QJsonValue("d-42"));
}

TEST_F(ControlPlaneClientTest, AttachmentFetchSendsItsQueryInOrderAndReturnsTheRawBytes) {
    // Built with an explicit length of 10, since the bytes include a zero that would otherwise end
    // the literal.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\xff", 10);
    struct Case {
        const char *name;
        FakeHttpReply reply;
        QByteArray data;
        QString mimeType;
    };
    // Parameters after the media type are cut off. A reply with no content type, or a 204 with no
    // body, falls back to application/octet-stream.
    const Case cases[] = {
        {"media type with parameters", FakeHttpReply::status(200, png, "image/png; name=\"a.png\""),
         png, "image/png"},
        {"no content type", FakeHttpReply::status(200, png), png, "application/octet-stream"},
        {"empty body", FakeHttpReply::status(204), QByteArray(), "application/octet-stream"},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        server.clearRequests();
        server.on("GET", "/api/actions/message-attachment", testCase.reply);
        const FetchedMessageAttachment fetched =
            awaitTask(client().fetchMessageAttachment(session, "acc+1", "msg 2&x=y", "att/3=?"));
        EXPECT_EQ(fetched.data, testCase.data);
        EXPECT_EQ(fetched.mimeType, testCase.mimeType);

        ASSERT_EQ(server.requestCount(), 1);
        const FakeHttpRequest sent = server.lastRequest();
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.path, "/api/actions/message-attachment");
        const QList<std::pair<QString, QString>> items{
            {"linkedAccountId", "acc+1"}, {"messageId", "msg 2&x=y"}, {"attachmentId", "att/3=?"}};
        EXPECT_EQ(sent.queryItems, items) << sent.rawQuery.toStdString();
        // The plus must go out as %2B, since form decoding would otherwise read it as a space.
        EXPECT_TRUE(sent.rawQuery.startsWith("linkedAccountId=acc%2B1&"))
            << sent.rawQuery.toStdString();
        EXPECT_EQ(sent.header("Authorization"), "Bearer " + session.accessToken.toUtf8());
        // A GET carries neither a content type nor a body.
        EXPECT_FALSE(sent.hasHeader("Content-Type"));
        expectOnlyHeaders(sent, {"authorization"});
        EXPECT_TRUE(sent.body.isEmpty());
    }

    server.on("GET", "/api/actions/message-attachment", FakeHttpReply::status(404, "gone"));
    const Failure failure = failureOf(client().fetchMessageAttachment(session, "a", "m", "x"));
    // The 404's text body becomes the failure message.
    EXPECT_EQ(failure.desktop, DesktopError::requestFailed("gone")) << failure;
}

TEST_F(ControlPlaneClientTest, BadRepliesGiveTheirErrors) {
    // Built with an explicit length of 9. These bytes do not decode as UTF-8.
    const QByteArray notUtf8("\xff\xfe oops \xc3", 9);
    const QByteArray jsonError(R"({"error":"Thread not found"})");
    using Kind = Failure::Kind;
    struct Case {
        const char *name;
        FakeHttpReply reply;
        Kind kind;
        // requestFailed: the message; decoding: the path that fails; transport: the text
        // shown, when given.
        QString detail;
    };
    // Statuses 200 to 299 count as success, whatever "ok" says. Any other status fails with the
    // body as its message: an empty body gives "", a body that is not UTF-8 gives "Request
    // failed.", and a JSON body is shown whole, not just its error field. A 2xx reply that does
    // not decode names the failing path, for example "thread.triageStatus" once "done" is replaced
    // by "archived". Resets, drops, non-HTTP replies, short bodies and stalls are transport
    // failures.
    const Case cases[] = {
        {"200 decodes", FakeHttpReply::json(200, withThread(threadJson)), Kind::none, {}},
        {"299 decodes", FakeHttpReply::json(299, withThread(threadJson)), Kind::none, {}},
        {"ok false is still a success",
         FakeHttpReply::json(200, withThread(threadJson, "false")),
         Kind::none,
         {}},
        {"snake case keys", FakeHttpReply::json(200, withThread(snakeThreadJson)), Kind::none, {}},
        // HTTP gives an informational status no body, whatever follows it on the wire.
        {"199 empty", FakeHttpReply::status(199), Kind::desktop, ""},
        {"300 empty", FakeHttpReply::status(300), Kind::desktop, ""},
        {"300 not UTF-8", FakeHttpReply::status(300, notUtf8), Kind::desktop, "Request failed."},
        {"300 JSON", FakeHttpReply::json(300, jsonError), Kind::desktop, jsonError},
        {"401 JSON", FakeHttpReply::json(401, jsonError), Kind::desktop, jsonError},
        {"404 empty", FakeHttpReply::status(404), Kind::desktop, ""},
        {"404 not UTF-8", FakeHttpReply::status(404, notUtf8), Kind::desktop, "Request failed."},
        {"404 JSON", FakeHttpReply::json(404, jsonError), Kind::desktop, jsonError},
        {"500 empty", FakeHttpReply::status(500), Kind::desktop, ""},
        {"500 not UTF-8", FakeHttpReply::status(500, notUtf8), Kind::desktop, "Request failed."},
        // A document this long, over several lines, is no message to show.
        {"500 JSON is never decoded", FakeHttpReply::json(500, withThread(threadJson)),
         Kind::desktop, "The server answered 500."},
        {"500 text kept untrimmed but for its line end", FakeHttpReply::status(500, "  Down\n"),
         Kind::desktop, "  Down"},
        {"2xx empty", FakeHttpReply::status(200), Kind::decoding, ""},
        {"2xx not JSON", FakeHttpReply::status(200, "<html>hi</html>"), Kind::decoding, ""},
        {"2xx missing thread", FakeHttpReply::json(200, R"({"ok":true})"), Kind::decoding,
         "thread"},
        {"2xx unknown enum text",
         FakeHttpReply::json(
             200,
             withThread(QByteArray(threadJson).replace(R"("done")", R"("archived")").constData())),
         Kind::decoding, "thread.triageStatus"},
        {"connection reset", FakeHttpReply::resetConnection(), Kind::transport,
         "The network connection was lost."},
        {"connection dropped", FakeHttpReply::dropConnection(), Kind::transport,
         "The network connection was lost."},
        {"not HTTP", FakeHttpReply::raw("SSH-2.0-OpenSSH_9.2\r\n"), Kind::transport, {}},
        {"body cut short",
         FakeHttpReply::raw("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n{"),
         Kind::transport,
         {}},
        {"slower than the time-out", FakeHttpReply::json(200, withThread(threadJson)).after(3s),
         Kind::transport, "The request timed out."},
        {"never answered", FakeHttpReply::never(), Kind::transport, "The request timed out."},
        {"silent after the headers",
         FakeHttpReply::stall("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n{"), Kind::transport,
         "The request timed out."},
    };

    // One request shared by every row; only the reply changes.
    const ThreadMutationRequest request{.linkedAccountID = "account-1",
                                        .operation = ThreadMutationOperation::archive,
                                        .threadID = "thread-1"};
    const QString timedOut = QStringLiteral("The request timed out.");
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh server per row: a reply that breaks its connection must not leak into the next.
        FakeHttpServer rowServer;
        ASSERT_TRUE(rowServer.listen());
        rowServer.on("POST", "/api/actions/thread-mutate", testCase.reply);
        // Only the rows about the time-out get a short one: on a loaded machine a reply that
        // does come can take longer than that to be read.
        const auto timeout = testCase.detail == timedOut ? 150ms : 20000ms;
        std::optional<ThreadMutationResponse> response;
        const Failure failure = failureOf(
            clientFor(rowServer.url(), timeout).mutateThread(session, request), &response);

        // The kind must match before the detail is checked, since the detail means something
        // different for each kind.
        ASSERT_EQ(failure.kind, testCase.kind) << failure;
        switch (testCase.kind) {
        case Kind::none:
            EXPECT_EQ(response->thread, expectedThread());
            break;
        case Kind::desktop:
            EXPECT_EQ(failure.desktop, DesktopError::requestFailed(testCase.detail));
            break;
        case Kind::decoding:
            EXPECT_EQ(failure.decodingPath, testCase.detail) << failure;
            break;
        case Kind::transport:
        case Kind::other:
            EXPECT_FALSE(failure.description.isEmpty());
            // An empty detail only requires that some description is given.
            if (!testCase.detail.isEmpty()) {
                EXPECT_EQ(failure.description, testCase.detail);
            }
            break;
        }
    }
}

TEST_F(ControlPlaneClientTest, AnActionWhoseConnectionClosesBeforeTheReplyIsSentOnce) {
    // The control plane acts on what it read, then the connection closes before any reply
    // byte: Qt must not send the request again by itself (a second mail, a second schedule).
    using Act = std::function<Failure(const ControlPlaneClient &, const SupabaseSession &)>;
    const struct {
        const char *path;
        Act act;
    } actions[] = {
        {"/api/actions/send-now",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             return failureOf(client.sendNow(session, "draft-1"));
         }},
        {"/api/actions/schedule",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             return failureOf(client.scheduleAction(session, {.draftID = "draft-1"}));
         }},
        {"/api/actions/schedule/cancel",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             return failureOf(client.cancelScheduledAction(session, {.linkedAccountID = "a"}));
         }},
        {"/api/actions/thread-mutate",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             return failureOf(client.mutateThread(session, {.threadID = "thread-1"}));
         }},
        {"/api/actions/thread-label",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             return failureOf(client.mutateThreadLabel(session, {.labelID = "L1"}));
         }},
        {"/api/actions/ai",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             return failureOf(client.requestAIAssist(session, {.action = AIAction::rewrite}));
         }},
        {"/api/actions/calendar-event",
         [](const ControlPlaneClient &client, const SupabaseSession &session) {
             return failureOf(client.createCalendarEvent(session, "account-1", {}));
         }},
    };
    for (const auto &action : actions) {
        SCOPED_TRACE(action.path);
        FakeHttpServer rowServer;
        ASSERT_TRUE(rowServer.listen());
        // The fake reads the whole request, then closes the connection without answering.
        rowServer.on("POST", action.path, FakeHttpReply::dropConnection());

        const Failure failure = action.act(clientFor(rowServer.url()), session);
        EXPECT_EQ(failure.kind, Failure::Kind::transport) << failure;
        EXPECT_EQ(failure.description, QStringLiteral("The network connection was lost."));
        // A copy sent late would still arrive.
        spinFor(100ms);
        // Exactly one copy reached the path, and its body was received in full.
        EXPECT_EQ(rowServer.requestsTo(action.path).size(), 1);
        EXPECT_FALSE(rowServer.lastRequest().body.isEmpty());
    }
}

TEST_F(ControlPlaneClientTest, BearerTokensStayOffPlainHttpToOtherHosts) {
    // ".invalid" never resolves, so a fault here could not reach any real host either.
    const Failure refused =
        failureOf(clientFor(QUrl("http://control.invalid:3000"))
                      .mutateThread(session, {.linkedAccountID = "a", .threadID = "t"}));
    // The refusal is a requestFailed error naming the host, for posted actions and for the
    // attachment GET alike.
    ASSERT_TRUE(refused.desktop.has_value()) << refused;
    EXPECT_EQ(refused.desktop->kind(), DesktopError::Kind::requestFailed);
    EXPECT_TRUE(refused.description.contains("control.invalid")) << refused;
    const Failure refusedFetch = failureOf(
        clientFor(QUrl("http://control.invalid")).fetchMessageAttachment(session, "a", "m", "x"));
    EXPECT_TRUE(refusedFetch.description.contains("control.invalid")) << refusedFetch;

    // Loopback by name is fine.
    server.on("POST", "/api/actions/schedule/cancel", FakeHttpReply::json(200, R"({"ok":true})"));
    QUrl byName = server.url();
    // Loopback spelt as "localhost" is still accepted for plain HTTP.
    byName.setHost("localhost");
    EXPECT_TRUE(
        awaitTask(clientFor(byName).cancelScheduledAction(session, {.linkedAccountID = "a"})).ok);
}

TEST_F(ControlPlaneClientTest, AuthorizedRequestsFollowSameOriginRedirectsOnly) {
    // Closing the connection makes the client send the redirected request on a new connection.
    server.on("POST", "/api/actions/schedule/cancel",
              FakeHttpReply::status(307)
                  .withHeader("Location", "/api/actions/v2/cancel")
                  .withHeader("Connection", "close"));
    server.on("POST", "/api/actions/v2/cancel", FakeHttpReply::json(200, R"({"ok":true})"));
    EXPECT_TRUE(awaitTask(client().cancelScheduledAction(session, {.linkedAccountID = "a"})).ok);
    // The 307 is followed with the same origin, and the token goes along to the new path.
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.lastRequest().path, "/api/actions/v2/cancel");
    EXPECT_EQ(server.lastRequest().header("Authorization"),
              "Bearer " + session.accessToken.toUtf8());

    // Another host name is another origin, even on this machine.
    server.clearRequests();
    QUrl elsewhere = server.url("/api/actions/v2/cancel");
    elsewhere.setHost("localhost");
    server.on("POST", "/api/actions/schedule/cancel",
              FakeHttpReply::status(307)
                  .withHeader("Location", elsewhere.toEncoded())
                  .withHeader("Connection", "close"));
    // The redirect to "localhost" is not followed, so the first request stays the only one.
    const Failure failure =
        failureOf(client().cancelScheduledAction(session, {.linkedAccountID = "a"}));
    EXPECT_EQ(failure.kind, Failure::Kind::desktop) << failure;
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ControlPlaneClientTest, AnActionRedirectedOnAKeptAliveConnectionReachesEachAddressOnce) {
    // The control plane keeps the connection open after its 307 or 308, as servers do: the
    // action goes once to the new address, never again to the first, and its answer is the
    // call's result. Several rounds, since how Qt reuses the connection varies.
    const QString first = QStringLiteral("/api/actions/thread-mutate");
    const QString moved = QStringLiteral("/api/actions/v2/thread-mutate");
    // One client is kept across every round, so a later round can reuse a connection an earlier
    // one left open.
    const ControlPlaneClient shared = client();
    for (const int status : {307, 308}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(::testing::Message() << status << " round " << round);
            server.clearRequests();
            server.on("POST", first,
                      FakeHttpReply::status(status).withHeader("Location", moved.toUtf8()));
            server.on("POST", moved, FakeHttpReply::json(200, withThread(threadJson)));
            std::optional<ThreadMutationResponse> response;
            const Failure failure = failureOf(
                shared.mutateThread(session, {.linkedAccountID = "account-1",
                                              .operation = ThreadMutationOperation::archive,
                                              .threadID = "thread-1"}),
                &response);
            ASSERT_EQ(failure.kind, Failure::Kind::none) << failure;
            EXPECT_EQ(response->thread, expectedThread());
            ASSERT_EQ(server.requestsTo(first).size(), 1);
            ASSERT_EQ(server.requestsTo(moved).size(), 1);
            // The redirected request carries the same body and token as the first.
            EXPECT_EQ(server.requestsTo(moved).first().body, server.requestsTo(first).first().body);
            EXPECT_EQ(server.requestsTo(moved).first().header("Authorization"),
                      "Bearer " + session.accessToken.toUtf8());

            // The new address acts and the connection is lost before its answer: the loss is
            // reported, and neither address hears the action again.
            server.clearRequests();
            // The first path still answers with its redirect, and only the new address now drops
            // the connection.
            server.on("POST", moved, FakeHttpReply::dropConnection());
            const Failure lostMutation = failureOf(shared.mutateThread(session, {.threadID = "t"}));
            EXPECT_EQ(lostMutation.kind, Failure::Kind::transport) << lostMutation;
            EXPECT_EQ(lostMutation.description, QStringLiteral("The network connection was lost."));
            // A copy sent late would still arrive.
            spinFor(100ms);
            EXPECT_EQ(server.requestsTo(first).size(), 1);
            EXPECT_EQ(server.requestsTo(moved).size(), 1);
        }
    }
}

TEST_F(ControlPlaneClientTest, AnActionIsNeverTurnedIntoAGetNorSentInCircles) {
    // A 301, 302 or 303 would have the action sent on as a GET without its body, which acts on
    // nothing yet may answer 200; a redirect back to an address already tried would act twice.
    const QString first = QStringLiteral("/api/actions/thread-label");
    const QString moved = QStringLiteral("/api/actions/v2/thread-label");
    server.on("", moved, FakeHttpReply::json(200, withThread(threadJson)));
    for (const int status : {301, 302, 303}) {
        SCOPED_TRACE(status);
        server.clearRequests();
        server.on("POST", first,
                  FakeHttpReply::status(status).withHeader("Location", moved.toUtf8()));
        const Failure failure = failureOf(client().mutateThreadLabel(session, {.labelID = "L1"}));
        EXPECT_EQ(failure.kind, Failure::Kind::desktop) << failure;
        // The redirect is refused, and only the original POST reached the server.
        EXPECT_EQ(server.requestCount(), 1);
    }

    server.clearRequests();
    server.on("POST", first, FakeHttpReply::status(307).withHeader("Location", moved.toUtf8()));
    // The two addresses redirect to each other. The client stops when sent back to the first
    // address, so each address hears the action once.
    server.on("", moved, FakeHttpReply::status(308).withHeader("Location", first.toUtf8()));
    const Failure failure = failureOf(client().mutateThreadLabel(session, {.labelID = "L1"}));
    EXPECT_EQ(failure.kind, Failure::Kind::desktop) << failure;
    EXPECT_EQ(server.requestsTo(first).size(), 1);
    EXPECT_EQ(server.requestsTo(moved).size(), 1);
}

TEST_F(ControlPlaneClientTest, AnUnformableUrlFailsBeforeSending) {
    // An empty base forms no URL, so the call fails with invalidResponse before sending. Posted
    // actions, the attachment GET and the release check all fail the same way.
    const Failure failure = failureOf(clientFor(QUrl()).sendNow(session, "d"));
    EXPECT_EQ(failure.desktop, DesktopError::invalidResponse()) << failure;
    const Failure fetch =
        failureOf(clientFor(QUrl()).fetchMessageAttachment(session, "a", "m", "x"));
    EXPECT_EQ(fetch.desktop, DesktopError::invalidResponse()) << fetch;
    const Failure release = failureOf(clientFor(QUrl()).fetchLatestDesktopRelease("1.0"));
    EXPECT_EQ(release.desktop, DesktopError::invalidResponse()) << release;
}

TEST_F(ControlPlaneClientTest, OperationsRunConcurrently) {
    // The handler echoes each request's action and delays the rewrite reply by 40 ms.
    server.on("POST", "/api/actions/ai", [](const FakeHttpRequest &request) {
        const QString action = request.jsonBody()["action"].toString();
        return FakeHttpReply::json(
                   200, QJsonObject{{"action", action}, {"replacementText", ""}, {"summary", ""}})
            .after(action == "rewrite" ? 40ms : 0ms);
    });
    const ControlPlaneClient shared = client();
    auto slow = shared.requestAIAssist(session, {.action = AIAction::rewrite});
    auto fast = shared.requestAIAssist(session, {.action = AIAction::shorten});
    // The shorten call, started second, is awaited first while the rewrite is still delayed. Each
    // result must carry its own action, so replies go to the calls that made them.
    EXPECT_EQ(awaitTask(std::move(fast)).action, "shorten");
    EXPECT_EQ(awaitTask(std::move(slow)).action, "rewrite");
}

} // namespace control_plane_client_test
