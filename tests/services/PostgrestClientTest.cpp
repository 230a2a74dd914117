#include "services/rest/PostgrestClient.h"
#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"
#include "services/rest/PostgrestError.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"
#include "support/FakeRestGateway.h"

#include <QCoroTask>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace std::chrono_literals;

namespace postgrest_client_test {

const QString userToken = QStringLiteral("user-access-token");

PostgrestClient::AccessTokenProvider tokenProvider(std::optional<QString> token) {
    return [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
}

class PostgrestClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gateway.listen());
        gateway.acceptAccessToken(userToken);
    }

    PostgrestClient client(std::optional<QString> token = userToken) {
        return PostgrestClient(gateway.url(), gateway.publicKey(), &network, tokenProvider(token));
    }

    FakeRestGateway gateway;
    QNetworkAccessManager network;
};

QJsonObject row(const char *json) {
    return parseJson(QByteArray(json)).toObject();
}

TEST_F(PostgrestClientTest, SelectSendsColumnsFiltersOrderAndLimitWithTheKeys) {
    gateway.setRows(QStringLiteral("gmail_messages"),
                    {row(R"({"id":"m1","thread_id":"t1","sent_at":"2026-03-01T10:00:00Z"})"),
                     row(R"({"id":"m2","thread_id":"t1","sent_at":null})"),
                     row(R"({"id":"m3","thread_id":"t2","sent_at":"2026-03-01T09:00:00Z"})"),
                     row(R"({"id":"m4","thread_id":"t1","sent_at":"2026-03-01T08:00:00Z"})")});
    const PostgrestClient rest = client();

    const QJsonValue reply =
        awaitTask(rest.select(PostgrestQuery(QStringLiteral("gmail_messages"))
                                  .eq(QStringLiteral("thread_id"), QStringLiteral("t1"))
                                  .order(QStringLiteral("sent_at"), SortDirection::descending)
                                  .limit(2)));

    QStringList ids;
    for (const QJsonValue &entry : reply.toArray())
        ids.append(entry[QStringLiteral("id")].toString());
    EXPECT_EQ(ids, (QStringList{QStringLiteral("m1"), QStringLiteral("m4")}));

    const FakeHttpRequest sent = gateway.server().lastRequest();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, QStringLiteral("/rest/v1/gmail_messages"));
    EXPECT_EQ(sent.rawQuery, "select=%2A&thread_id=eq.t1&order=sent_at.desc.nullslast&limit=2");
    EXPECT_EQ(sent.header("apikey"), "test-public-key");
    EXPECT_EQ(sent.header("authorization"), "Bearer user-access-token");
    EXPECT_EQ(sent.header("accept-profile"), "public");
}

TEST_F(PostgrestClientTest, FilterValuesArriveIntactWhateverTheyHold) {
    const QStringList values{
        QStringLiteral("a+b"),          QStringLiteral("Tom & Jerry"), QStringLiteral("#42"),
        QStringLiteral("one,two"),      QStringLiteral("é ü 日本"),    QStringLiteral("x=y?z/%20"),
        QStringLiteral("eq.dotted.id"), QStringLiteral("(a)*:\"q\""),
    };
    const PostgrestClient rest = client();
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        gateway.setRows(QStringLiteral("drafts"),
                        {QJsonObject{{QStringLiteral("id"), value}},
                         QJsonObject{{QStringLiteral("id"), QStringLiteral("other")}}});
        const QJsonValue reply = awaitTask(
            rest.select(PostgrestQuery(QStringLiteral("drafts")).eq(QStringLiteral("id"), value)));
        ASSERT_EQ(reply.toArray().size(), 1);
        EXPECT_EQ(reply[0][QStringLiteral("id")].toString(), value);
        // Nothing but unreserved characters and escapes after "id=".
        const QByteArray raw = gateway.server().lastRequest().rawQuery;
        const QByteArray filter = raw.mid(raw.indexOf("&id=") + 4);
        for (const char character : filter)
            EXPECT_TRUE(QByteArray("%-._~").contains(character) ||
                        QChar(character).isLetterOrNumber())
                << character;
    }
}

TEST_F(PostgrestClientTest, SignedOutRequestsCarryThePublicKeyAsBearer) {
    gateway.setRows(QStringLiteral("drafts"), {row(R"({"id":"d1"})")});
    const PostgrestClient rest = client(std::nullopt);
    const QJsonValue reply = awaitTask(rest.select(PostgrestQuery(QStringLiteral("drafts"))));
    EXPECT_EQ(reply, QJsonValue(QJsonArray()));
    EXPECT_EQ(gateway.server().lastRequest().header("authorization"), "Bearer test-public-key");
}

TEST_F(PostgrestClientTest, UpsertMergesOnTheConflictTargetAndAsksForMinimalReturn) {
    gateway.setRows(QStringLiteral("thread_state"),
                    {row(R"({"thread_id":"t1","user_id":"u1","pinned":false,"note":"kept"})")});
    const PostgrestClient rest = client();

    const QJsonValue reply = awaitTask(rest.upsert(
        QStringLiteral("thread_state"), row(R"({"thread_id":"t1","user_id":"u1","pinned":true})"),
        PostgrestUpsertOptions{.onConflict = QStringLiteral("thread_id,user_id")}));

    EXPECT_TRUE(reply.isNull());
    const FakeHttpRequest sent = gateway.server().lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.rawQuery, "on_conflict=thread_id%2Cuser_id");
    EXPECT_EQ(sent.header("prefer"), "resolution=merge-duplicates,return=minimal");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("content-profile"), "public");
    EXPECT_EQ(gateway.rows(QStringLiteral("thread_state")),
              QList<QJsonObject>{
                  row(R"({"thread_id":"t1","user_id":"u1","pinned":true,"note":"kept"})")});
}

TEST_F(PostgrestClientTest, UpsertNamingItsColumnsResetsTheOnesItLeavesOut) {
    gateway.setRows(
        QStringLiteral("thread_state"),
        {row(R"({"thread_id":"t1","user_id":"u1","snoozed_until":"2026-03-02T09:00:00Z"})")});
    const PostgrestClient rest = client();

    awaitTask(rest.upsert(QStringLiteral("thread_state"),
                          row(R"({"thread_id":"t1","user_id":"u1"})"),
                          PostgrestUpsertOptions{.onConflict = QStringLiteral("thread_id,user_id"),
                                                 .columns = {QStringLiteral("snoozed_until"),
                                                             QStringLiteral("thread_id"),
                                                             QStringLiteral("user_id")}}));

    const FakeHttpRequest sent = gateway.server().lastRequest();
    EXPECT_EQ(sent.rawQuery,
              "on_conflict=thread_id%2Cuser_id&columns=snoozed_until%2Cthread_id%2Cuser_id");
    EXPECT_EQ(sent.header("prefer"), "resolution=merge-duplicates,missing=default,return=minimal");
    EXPECT_EQ(gateway.rows(QStringLiteral("thread_state")),
              QList<QJsonObject>{row(R"({"thread_id":"t1","user_id":"u1","snoozed_until":null})")});
}

TEST_F(PostgrestClientTest, DeleteFiltersAndReturnsTheDeletedRows) {
    gateway.setRows(QStringLiteral("drafts"), {row(R"({"id":"d1"})"), row(R"({"id":"d2"})")});
    const PostgrestClient rest = client();

    const QJsonValue reply = awaitTask(rest.remove(
        PostgrestQuery(QStringLiteral("drafts")).eq(QStringLiteral("id"), QStringLiteral("d1")),
        PostgrestReturning::representation));

    EXPECT_EQ(reply, QJsonValue(QJsonArray{row(R"({"id":"d1"})")}));
    const FakeHttpRequest sent = gateway.server().lastRequest();
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.rawQuery, "id=eq.d1");
    EXPECT_EQ(sent.header("prefer"), "return=representation");
    EXPECT_EQ(gateway.rows(QStringLiteral("drafts")), QList<QJsonObject>{row(R"({"id":"d2"})")});
    EXPECT_THROW(rest.remove(PostgrestQuery(QStringLiteral("drafts")), PostgrestReturning::minimal),
                 std::logic_error);
}

TEST_F(PostgrestClientTest, RpcPostsTheNamedArguments) {
    const PostgrestClient rest = client();
    const QJsonValue reply =
        awaitTask(rest.rpc(QStringLiteral("search_threads"),
                           QJsonObject{{QStringLiteral("search_term"), QStringLiteral("x")}}));
    EXPECT_EQ(reply, QJsonValue(QJsonArray()));
    const FakeHttpRequest sent = gateway.server().lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, QStringLiteral("/rest/v1/rpc/search_threads"));
    EXPECT_EQ(sent.jsonBody(),
              QJsonValue(QJsonObject{{QStringLiteral("search_term"), QStringLiteral("x")}}));
    EXPECT_FALSE(sent.hasHeader("prefer"));
}

struct ErrorReplyCase {
    const char *name;
    FakeHttpReply reply;
    int status;
    std::optional<QString> code;
    QString message;
    std::optional<QString> details;
};

TEST_F(PostgrestClientTest, ErrorRepliesBecomeGatewayErrorsCarryingTheirMessage) {
    const ErrorReplyCase cases[] = {
        {"401 expired token",
         gatewayError(401, QStringLiteral("PGRST303"), QStringLiteral("JWT expired")), 401,
         QStringLiteral("PGRST303"), QStringLiteral("JWT expired"), std::nullopt},
        {"404 unknown table",
         gatewayError(404, QStringLiteral("42P01"),
                      QStringLiteral("relation \"public.x\" does not exist")),
         404, QStringLiteral("42P01"), QStringLiteral("relation \"public.x\" does not exist"),
         std::nullopt},
        {"409 duplicate key",
         gatewayError(409, QStringLiteral("23505"), QStringLiteral("duplicate key value"),
                      QStringLiteral("Key (id)=(d1) already exists.")),
         409, QStringLiteral("23505"), QStringLiteral("duplicate key value"),
         QStringLiteral("Key (id)=(d1) already exists.")},
        {"500 with error object",
         gatewayError(500, QStringLiteral("XX000"), QStringLiteral("internal error")), 500,
         QStringLiteral("XX000"), QStringLiteral("internal error"), std::nullopt},
        {"500 HTML page", FakeHttpReply::status(500, "<html>Bad gateway</html>", "text/html"), 500,
         std::nullopt, QStringLiteral("The server answered 500."), std::nullopt},
        {"502 empty body", FakeHttpReply::status(502), 502, std::nullopt,
         QStringLiteral("Request failed."), std::nullopt},
        {"503 bytes that are not text", FakeHttpReply::status(503, QByteArray("\xff\xfe\x00", 3)),
         503, std::nullopt, QStringLiteral("Request failed."), std::nullopt},
        {"400 JSON without message", FakeHttpReply::json(400, QByteArray(R"({"error":"nope"})")),
         400, std::nullopt, QStringLiteral(R"({"error":"nope"})"), std::nullopt},
    };
    const PostgrestClient rest = client();
    for (const ErrorReplyCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        gateway.failTable(QStringLiteral("drafts"), entry.reply);
        try {
            awaitTask(rest.select(PostgrestQuery(QStringLiteral("drafts"))));
            ADD_FAILURE() << "no error";
        } catch (const PostgrestError &error) {
            EXPECT_EQ(error.status(), entry.status);
            EXPECT_EQ(error.code(), entry.code);
            EXPECT_EQ(error.message(), entry.message);
            EXPECT_EQ(error.details(), entry.details);
            EXPECT_EQ(describe(error), entry.message);
        }
    }
}

TEST_F(PostgrestClientTest, TransportFailuresAndMalformedRepliesPassThrough) {
    const PostgrestClient rest = client();
    gateway.failTable(QStringLiteral("drafts"), FakeHttpReply::dropConnection());
    EXPECT_THROW(awaitTask(rest.select(PostgrestQuery(QStringLiteral("drafts")))),
                 NetworkTransportError);
    gateway.failTable(QStringLiteral("drafts"), FakeHttpReply::json(200, QByteArray("[{\"id\":")));
    EXPECT_THROW(awaitTask(rest.select(PostgrestQuery(QStringLiteral("drafts")))),
                 JsonDecodingError);
}

TEST_F(PostgrestClientTest, ASilentGatewayFailsEveryKindOfRequestWithinTheTimeout) {
    const PostgrestClient rest(gateway.url(), gateway.publicKey(), &network,
                               tokenProvider(userToken), 200ms);
    const struct {
        const char *name;
        FakeHttpReply reply;
    } silences[] = {
        {"no reply at all", FakeHttpReply::never()},
        // Headers arrive, then the body stops short of its length.
        {"a body that stalls",
         FakeHttpReply::stall("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Content-Length: 40\r\n\r\n[{\"id\":")},
    };
    for (const auto &silence : silences) {
        SCOPED_TRACE(silence.name);
        gateway.failTable(QStringLiteral("drafts"), silence.reply);
        const std::function<QCoro::Task<QJsonValue>()> requests[] = {
            [&] { return rest.select(PostgrestQuery(QStringLiteral("drafts"))); },
            [&] {
                return rest.upsert(QStringLiteral("drafts"),
                                   QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")}},
                                   PostgrestUpsertOptions{.onConflict = QStringLiteral("id")});
            },
        };
        for (const auto &request : requests) {
            const auto outcome = runTask(request(), 10s);
            ASSERT_TRUE(outcome->finished);
            const auto error = outcome->errorAs<NetworkTransportError>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), QNetworkReply::TimeoutError);
        }
    }
}

TEST_F(PostgrestClientTest, AFailingTokenProviderFailsTheRequestUnsent) {
    PostgrestClient rest(gateway.url(), gateway.publicKey(), &network,
                         []() -> QCoro::Task<std::optional<QString>> {
                             throw DesktopError::requestFailed(QStringLiteral("refresh failed"));
                             co_return std::nullopt;
                         });
    try {
        awaitTask(rest.select(PostgrestQuery(QStringLiteral("drafts"))));
        ADD_FAILURE() << "no error";
    } catch (const DesktopError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("refresh failed"));
    }
    EXPECT_EQ(gateway.server().requestCount(), 0);
}

TEST_F(PostgrestClientTest, CancellingAbortsRequestsInFlightAndStopsLaterOnes) {
    gateway.delayTable(QStringLiteral("drafts"), 5s);
    const PostgrestClient rest = client();
    PostgrestCancellation cancellation;
    QCoro::Task<QJsonValue> pending =
        rest.select(PostgrestQuery(QStringLiteral("drafts")), cancellation);
    ASSERT_TRUE(gateway.server().waitForRequests(1));
    cancellation.cancel();
    try {
        awaitTask(std::move(pending));
        ADD_FAILURE() << "no error";
    } catch (const NetworkTransportError &error) {
        EXPECT_EQ(error.code(), QNetworkReply::OperationCanceledError);
    }
    EXPECT_THROW(awaitTask(rest.select(PostgrestQuery(QStringLiteral("drafts")), cancellation)),
                 NetworkTransportError);
    EXPECT_EQ(gateway.server().requestCount(), 1);
}

TEST_F(PostgrestClientTest, TokensNeverTravelInClearToAnotherHost) {
    struct Case {
        const char *url;
        bool refused;
    };
    const Case cases[] = {
        {"http://db.example.com", true}, {"http://10.0.0.8:54321", true},
        {"http://localhost:1", false},   {"http://127.0.0.1:1", false},
        {"http://[::1]:1", false},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.url);
        PostgrestClient rest(QUrl(QString::fromLatin1(entry.url)), gateway.publicKey(), &network,
                             tokenProvider(userToken));
        try {
            awaitTask(rest.select(PostgrestQuery(QStringLiteral("drafts"))));
            ADD_FAILURE() << "no error";
        } catch (const DesktopError &error) {
            EXPECT_TRUE(entry.refused);
            EXPECT_TRUE(error.message().contains(QUrl(QString::fromLatin1(entry.url)).host()));
        } catch (const NetworkTransportError &) {
            // Loopback is allowed; nothing listens on port 1.
            EXPECT_FALSE(entry.refused);
        }
    }
}

TEST(PostgrestClient, RestUrlKeepsTheProjectPath) {
    QNetworkAccessManager network;
    EXPECT_EQ(PostgrestClient(QUrl(QStringLiteral("https://ref.supabase.co/")), QStringLiteral("k"),
                              &network, {})
                  .restURL(),
              QUrl(QStringLiteral("https://ref.supabase.co/rest/v1")));
    EXPECT_EQ(PostgrestClient(QUrl(QStringLiteral("http://127.0.0.1:8000/proxy")),
                              QStringLiteral("k"), &network, {})
                  .restURL(),
              QUrl(QStringLiteral("http://127.0.0.1:8000/proxy/rest/v1")));
}

} // namespace postgrest_client_test
