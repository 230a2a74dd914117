#pragma once

#include "model/Json.h"
#include "services/ReplySizeLimit.h"
#include "services/rest/PostgrestCancellation.h"
#include "services/rest/PostgrestQuery.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>

namespace kestrevale {

// What a write asks the gateway to send back.
enum class PostgrestReturning { minimal, representation };

struct PostgrestUpsertOptions {
    // The unique column set a row is matched on, e.g. "thread_id,user_id".
    QString onConflict;
    PostgrestReturning returning = PostgrestReturning::minimal;
    // Keep the existing row instead of merging the sent values into it.
    bool ignoreDuplicates = false;
    // When set, the write stands for exactly these columns: those the body leaves out take their
    // column default instead of keeping the stored value.
    QStringList columns;
    // The write must reach the gateway at most once (see SentOnceRequest.h).
    bool sentOnce = false;
};

// Our client of the hosted backend's REST gateway (PostgREST under "<project>/rest/v1"): table
// reads, upserts and deletes, and remote procedure calls, authorised by the signed-in user's
// access token (or, signed out, by the public key) and carrying the public key as "apikey".
//
// Replies come back as parsed JSON (null for an empty body). An error reply fails with a
// PostgrestError, a failure of the network stack with a NetworkTransportError, a body that is
// not JSON with a JsonDecodingError, a reply beyond its size cap (ReplySizeLimit: 8 MiB unless a
// read asks for more) with DesktopError::requestFailed as soon as it passes the cap. A request that
// goes `timeout` without any bytes moving fails with NetworkTransportError
// (QNetworkReply::TimeoutError), so a silent peer never keeps a read or a write pending for long.
// Nothing is retried or cached. The client keeps no state between requests, so any number may run
// at once.
class PostgrestClient {
public:
    // Gives the access token of the current session, renewed when needed, or none when nobody
    // is signed in. Its failure fails the request unchanged.
    using AccessTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(60);
    // The hosted gateway's default row cap.
    static constexpr qint64 defaultPageSize = 1000;

    PostgrestClient(QUrl projectURL, QString publicKey, QNetworkAccessManager *network,
                    AccessTokenProvider accessToken,
                    std::chrono::milliseconds timeout = defaultTimeout);
    // Requests still running fail with the cancellation error.
    ~PostgrestClient();
    PostgrestClient(const PostgrestClient &) = delete;
    PostgrestClient &operator=(const PostgrestClient &) = delete;

    // "<project>/rest/v1"
    const QUrl &restURL() const { return restURL_; }

    // With `sentOnce` the read reaches the gateway at most once: the HTTP stack does not send it
    // again by itself after a lost connection (see SentOnceRequest.h); the caller decides.
    QCoro::Task<QJsonValue> select(PostgrestQuery query, PostgrestCancellation cancellation = {},
                                   qint64 maxReplyBytes = ReplySizeLimit::defaultBytes,
                                   bool sentOnce = false) const;
    // Every row of `query`, read in pages of `pageSize` rows until a page comes back short: the
    // gateway cuts any single reply at its row cap (1,000 rows unless configured otherwise)
    // without saying so. The query's order must give every row a unique place, or rows could
    // be skipped or repeated between pages; its own limit and offset are replaced. The reply
    // is one array of all the rows. `maxReplyBytes` caps each page's reply.
    QCoro::Task<QJsonValue> selectAll(PostgrestQuery query, qint64 pageSize = defaultPageSize,
                                      PostgrestCancellation cancellation = {},
                                      qint64 maxReplyBytes = ReplySizeLimit::defaultBytes) const;
    // `body` is one row object or an array of them.
    QCoro::Task<QJsonValue> upsert(QString table, QJsonValue body,
                                   PostgrestUpsertOptions options) const;
    // Refuses a query without filters, which would delete every row the user may see.
    QCoro::Task<QJsonValue> remove(PostgrestQuery query, PostgrestReturning returning) const;
    QCoro::Task<QJsonValue> rpc(QString function, QJsonObject arguments) const;

private:
    struct Call {
        QByteArray verb;
        QString path;
        QList<std::pair<QString, QString>> queryItems;
        QList<std::pair<QByteArray, QByteArray>> headers;
        std::optional<QByteArray> body;
        PostgrestCancellation cancellation;
        qint64 maxReplyBytes = ReplySizeLimit::defaultBytes;
        bool sentOnce = false;
    };

    QCoro::Task<QJsonValue> send(Call call) const;
    QUrl urlFor(const Call &call) const;

    QUrl restURL_;
    QString publicKey_;
    QPointer<QNetworkAccessManager> network_;
    AccessTokenProvider accessToken_;
    std::chrono::milliseconds timeout_;
    PostgrestCancellation lifetime_;
};

// Decodes a reply of rows after converting every key from snake case, as the gateway's rows
// are decoded everywhere: one bad row fails the whole read.
template <typename Row> QList<Row> decodeRows(const QJsonValue &reply) {
    return decodeJson<QList<Row>>(reply, JsonKeyDecoding::convertFromSnakeCase);
}

} // namespace kestrevale
