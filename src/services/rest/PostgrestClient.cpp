/*
 * Builds and sends the REST gateway's HTTP requests: select, upsert, remove and rpc each turn
 * their arguments into a Call, and `send` is the one coroutine that runs it, while selectAll
 * repeats select page by page. `send` builds the URL from restURL_, copies the client's fields
 * before its first suspension, fetches the access token, then sends and follows redirects. Each
 * reply is tracked by both the caller's cancellation handle and the client's `lifetime_` handle.
 * The destructor cancels `lifetime_`, so a request still running when the client goes fails with
 * the cancellation error. A reply ends as parsed JSON, as null for an empty body, or as one of the
 * thrown errors.
 */
#include "services/rest/PostgrestClient.h"

#include "services/NetworkTransportError.h"
#include "services/ProtectedTransport.h"
#include "services/ReplyInFlight.h"
#include "services/SentOnceRequest.h"
#include "services/rest/PostgrestError.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <stdexcept>

namespace kestrevale {

namespace {

// Sent as Accept-Profile on reads and as Content-Profile on writes and calls, naming the schema
// the gateway works in.
const QByteArray schema = QByteArray("public");

// Joins name=value pairs with '&'; e.g. {("select","*"),("id","eq.a+b")} gives
// select=%2A&id=eq.a%2Bb.
QByteArray encodeQuery(const QList<std::pair<QString, QString>> &items) {
    // Every name and value is encoded in full: a raw "+" reads as a space and "&", "#" or ","
    // would cut the value short or change what the gateway parses.
    QByteArray query;
    for (const auto &[name, value] : items) {
        if (!query.isEmpty())
            query.append('&');
        query.append(QUrl::toPercentEncoding(name));
        query.append('=');
        query.append(QUrl::toPercentEncoding(value));
    }
    return query;
}

[[noreturn]] void throwCancelled() {
    throw NetworkTransportError::cancelled();
}

[[noreturn]] void throwTimedOut() {
    throw NetworkTransportError(QNetworkReply::TimeoutError,
                                QStringLiteral("The backend did not answer in time."));
}

[[noreturn]] void throwNetworkGone() {
    throw NetworkTransportError(QNetworkReply::UnknownNetworkError,
                                QStringLiteral("The network is no longer available"));
}

// Anything but minimal asks the gateway to send the written rows back.
QByteArray preferReturning(PostgrestReturning returning) {
    return returning == PostgrestReturning::minimal ? QByteArray("return=minimal")
                                                    : QByteArray("return=representation");
}

} // namespace

PostgrestClient::PostgrestClient(QUrl projectURL, QString publicKey, QNetworkAccessManager *network,
                                 AccessTokenProvider accessToken, std::chrono::milliseconds timeout)
    : publicKey_(std::move(publicKey)), network_(network), accessToken_(std::move(accessToken)),
      timeout_(timeout) {
    // Trailing slashes are dropped so that a path "/base//" ends as "/base/rest/v1", with no
    // double slash.
    QString path = projectURL.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    projectURL.setPath(path + QStringLiteral("/rest/v1"));
    // Cleared because urlFor replaces the query only when a call has items; otherwise a query on
    // the project URL would go out with every such call.
    projectURL.setQuery(QString());
    projectURL.setFragment(QString());
    restURL_ = projectURL;
}

// The public operations only describe their request; `send` is the one coroutine. (Qt's string
// literal macros cannot be used inside coroutine bodies with this compiler.)

QCoro::Task<QJsonValue> PostgrestClient::select(PostgrestQuery query,
                                                PostgrestCancellation cancellation,
                                                qint64 maxReplyBytes, bool sentOnce) const {
    QList<std::pair<QString, QString>> items = query.queryItems();
    // A read always sends its select item first; when the query named no columns, select=* is put
    // in front.
    if (items.isEmpty() || items.first().first != QLatin1StringView("select"))
        items.prepend({QStringLiteral("select"), QStringLiteral("*")});
    return send(Call{
        .verb = QByteArray("GET"),
        .path = query.table(),
        .queryItems = items,
        .headers = {{QByteArray("Accept-Profile"), schema}},
        .body = std::nullopt,
        .cancellation = std::move(cancellation),
        .maxReplyBytes = maxReplyBytes,
        .sentOnce = sentOnce,
    });
}

QCoro::Task<QJsonValue> PostgrestClient::selectAll(PostgrestQuery query, qint64 pageSize,
                                                   PostgrestCancellation cancellation,
                                                   qint64 maxReplyBytes) const {
    // With a page size of 0 the offset would never move and no page could come back short, so the
    // loop would never end.
    if (pageSize < 1)
        throw std::logic_error("a page holds at least one row");
    // The client may be gone after any suspension; its destructor cancels `lifetime` first.
    const PostgrestCancellation lifetime = lifetime_;
    QJsonArray rows;
    for (qint64 offset = 0;; offset += pageSize) {
        if (lifetime.isCancelled())
            throwCancelled();
        // Each page works on a copy of the query with its own limit and offset, so the caller's
        // query is untouched: at 1000 per page, offsets run 0, 1000, 2000 and so on.
        const QJsonValue page = co_await select(
            PostgrestQuery(query).limit(pageSize).offset(offset), cancellation, maxReplyBytes);
        if (!page.isArray())
            json::failType(QString(), "a list", page);
        const QJsonArray pageRows = page.toArray();
        for (const QJsonValue &row : pageRows)
            rows.append(row);
        // A short page ends the loop. With 2,500 rows at 1,000 per page, the pages hold 1000, 1000
        // and 500 rows. With exactly 2,000 rows, a third, empty page is needed to stop.
        if (pageRows.size() < pageSize)
            break;
    }
    co_return QJsonValue(rows);
}

QCoro::Task<QJsonValue> PostgrestClient::upsert(QString table, QJsonValue body,
                                                PostgrestUpsertOptions options) const {
    // Several preferences join into one Prefer header, separated by commas.
    QList<QByteArray> preferences{options.ignoreDuplicates
                                      ? QByteArray("resolution=ignore-duplicates")
                                      : QByteArray("resolution=merge-duplicates")};
    QList<std::pair<QString, QString>> items;
    if (!options.onConflict.isEmpty())
        items.append({QStringLiteral("on_conflict"), options.onConflict});
    // E.g. columns {a,b} with the default options send columns=a,b and Prefer
    // "resolution=merge-duplicates,missing=default,return=minimal".
    if (!options.columns.isEmpty()) {
        items.append({QStringLiteral("columns"), options.columns.join(QLatin1Char(','))});
        preferences.append(QByteArray("missing=default"));
    }
    preferences.append(preferReturning(options.returning));
    // Writes and calls get a fresh cancellation handle that no caller holds, so only the client's
    // destruction can cancel them.
    return send(Call{
        .verb = QByteArray("POST"),
        .path = table,
        .queryItems = items,
        .headers = {{QByteArray("Content-Profile"), schema},
                    {QByteArray("Prefer"), preferences.join(',')}},
        .body = serializeJson(body),
        .cancellation = {},
        .sentOnce = options.sentOnce,
    });
}

QCoro::Task<QJsonValue> PostgrestClient::remove(PostgrestQuery query,
                                                PostgrestReturning returning) const {
    // Checked before anything is sent; only eq, in, gt, isNull and anyOf count as filters, not
    // order, limit or offset.
    if (!query.hasFilters())
        throw std::logic_error("a delete needs at least one filter");
    return send(Call{
        .verb = QByteArray("DELETE"),
        .path = query.table(),
        .queryItems = query.queryItems(),
        .headers = {{QByteArray("Content-Profile"), schema},
                    {QByteArray("Prefer"), preferReturning(returning)}},
        .body = std::nullopt,
        .cancellation = {},
    });
}

QCoro::Task<QJsonValue> PostgrestClient::rpc(QString function, QJsonObject arguments) const {
    return send(Call{
        .verb = QByteArray("POST"),
        .path = QStringLiteral("rpc/") + function,
        .queryItems = {},
        .headers = {{QByteArray("Content-Profile"), schema}},
        .body = serializeJson(arguments),
        .cancellation = {},
    });
}

QUrl PostgrestClient::urlFor(const Call &call) const {
    QUrl url = restURL_;
    // E.g. table "gmail_messages" gives "<project>/rest/v1/gmail_messages", and an rpc call gives
    // ".../rest/v1/rpc/<function>".
    url.setPath(url.path() + QLatin1Char('/') + call.path);
    if (!call.queryItems.isEmpty())
        url.setQuery(QString::fromLatin1(encodeQuery(call.queryItems)), QUrl::StrictMode);
    return url;
}

PostgrestClient::~PostgrestClient() {
    // Cancelling here aborts every reply still tracked and lets a suspended send or selectAll see
    // the cancel before it touches the client again.
    lifetime_.cancel();
}

QCoro::Task<QJsonValue> PostgrestClient::send(Call call) const {
    const QUrl url = urlFor(call);
    requireProtectedTransport(url);
    // Nothing of the client is touched after the first suspension: it may be gone by then, in
    // which case its destructor has cancelled `lifetime`.
    const PostgrestCancellation lifetime = lifetime_;
    const QString publicKey = publicKey_;
    const QPointer<QNetworkAccessManager> network = network_;
    const std::chrono::milliseconds timeout = timeout_;

    std::optional<QString> token;
    if (accessToken_)
        token = co_await accessToken_();
    // Checked again after the token arrives, because that await may have outlasted a cancel or the
    // client itself.
    if (call.cancellation.isCancelled() || lifetime.isCancelled())
        throwCancelled();
    // `network` is a QPointer copy, so a manager deleted meanwhile shows as null instead of being
    // used.
    if (!network)
        throwNetworkGone();

    QNetworkRequest request(url);
    // The transfer timeout counts from the last bytes moved, so a slow but steady reply is not cut
    // off; at the 60 s default, a minute of silence ends the request.
    request.setTransferTimeout(int(timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader(QByteArray("apikey"), publicKey.toUtf8());
    // Without a provider, or when it gives none, the public key also serves as the bearer token.
    request.setRawHeader(QByteArray("Authorization"),
                         QByteArray("Bearer ") + token.value_or(publicKey).toUtf8());
    request.setRawHeader(QByteArray("Accept"), QByteArray("application/json"));
    if (call.body)
        request.setRawHeader(QByteArray("Content-Type"), QByteArray("application/json"));
    for (const auto &[name, value] : call.headers)
        request.setRawHeader(name, value);

    // Marked before the loop, so every redirected request, which reuses this request object, keeps
    // the mark.
    if (call.sentOnce)
        markSentOnce(request);
    QList<QUrl> tried{url};
    ReplyInFlight inFlight;
    QNetworkReply *reply = nullptr;
    std::optional<ReplySizeLimit> sizeLimit;
    for (;;) {
        // A redirected request goes out with the same verb, headers and body.
        inFlight.reset(
            call.body || call.sentOnce
                ? startHttpRequest(*network, request, call.verb, call.body.value_or(QByteArray()))
                : network->sendCustomRequest(request, call.verb));
        // Every new reply, including each redirect hop, is tracked by both handles, so a cancel
        // from either aborts the reply now in flight.
        call.cancellation.track(inFlight.get());
        lifetime.track(inFlight.get());
        // A new limit per reply gives each redirect hop the full cap.
        sizeLimit.emplace(inFlight.get(), call.maxReplyBytes);
        reply = co_await inFlight.finished();
        // Deleted unfinished: the network manager went first.
        if (!reply)
            throwNetworkGone();
        // Fails on a reply that passed its cap before its status or body is looked at.
        sizeLimit->check();
        // A reply that redirects gives the next URL, and the loop sends again; anything else ends
        // the loop with this reply as the answer.
        const std::optional<QUrl> next = redirectedOnce(*reply, tried);
        if (!next)
            break;
        // Between hops, the handles and the manager are checked again, since the await may have
        // outlasted either.
        if (call.cancellation.isCancelled() || lifetime.isCancelled())
            throwCancelled();
        if (!network)
            throwNetworkGone();
        request.setUrl(*next);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status the code is 0; any code from 200 to 299, e.g. 201 or 204, counts as
    // success.
    const int code = status.isValid() ? status.toInt() : 0;
    const bool success = code >= 200 && code <= 299;
    // Without a status, or with a success whose body broke off, there is no answer to use.
    if (!status.isValid() || (success && reply->error() != QNetworkReply::NoError)) {
        // Qt aborts a transfer that outlived its time-out as if it had been cancelled; only
        // the two cancellation handles tell the cases apart.
        const bool cancelled = call.cancellation.isCancelled() || lifetime.isCancelled();
        if (reply->error() == QNetworkReply::TimeoutError ||
            (reply->error() == QNetworkReply::OperationCanceledError && !cancelled))
            throwTimedOut();
        // Any other failure without a usable answer keeps the network stack's own error.
        throw NetworkTransportError::fromReply(*reply);
    }
    const QByteArray body = sizeLimit->takeBody();
    // A non-2xx answer that has a status reaches this point even when Qt marks the reply as
    // failed, so the gateway's error body is read.
    if (!success)
        throw PostgrestError::fromReply(code, body,
                                        QString::fromLatin1(reply->rawHeader("Content-Type")));
    // An empty or whitespace-only body, as a minimal write returns, becomes null instead of
    // failing to parse.
    if (body.trimmed().isEmpty())
        co_return QJsonValue(QJsonValue::Null);
    co_return parseJson(body);
}

} // namespace kestrevale
