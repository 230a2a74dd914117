/*
 * Carries out the auth service's HTTP side. withQuery and endpoint build the URL, send issues the
 * one request with the project's key headers and returns status, body and error-code header,
 * requireSuccess turns a status outside 200-299 into SupabaseAuthError, and decodeSession reads a
 * successful /token body into a session. While a request is in flight its reply sits in replies_,
 * so that the object can stop it when destroyed.
 */
#include "services/auth/SupabaseAuth.h"

#include "services/NetworkTransportError.h"
#include "services/ProtectedTransport.h"
#include "services/ReplyInFlight.h"
#include "services/ReplySizeLimit.h"
#include "services/auth/SupabaseAuthError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <cmath>
#include <limits>

namespace kestrevale {

namespace {

// Whole seconds of a JSON number, the fraction dropped; values that are not finite or do not
// fit in 64 bits fail the decoding.
qint64 wholeSeconds(double value, const QString &path) {
    // Upper bound uses >= because qint64's maximum becomes 2^63 as a double, which would overflow
    // the cast; the minimum, -2^63, is exactly representable, so < is enough there.
    if (!std::isfinite(value) || std::trunc(value) < double(std::numeric_limits<qint64>::min()) ||
        std::trunc(value) >= double(std::numeric_limits<qint64>::max())) {
        json::fail(path, QStringLiteral("is not a usable number of seconds"));
    }
    // Truncates toward zero: 3600.9 gives 3600 and -1.5 gives -1.
    return qint64(std::trunc(value));
}

} // namespace

QUrl SupabaseAuth::withQuery(QUrl url, const QList<std::pair<QString, QString>> &items) {
    // Everything but the unreserved characters is encoded, "+" and "&" in values included.
    QStringList pairs;
    // toPercentEncoding leaves only letters, digits and "-._~" as they are, so the value "a+b&c"
    // becomes "a%2Bb%26c". Pairs keep their order, and repeated names stay separate.
    for (const auto &[name, value] : items) {
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QCoro::Task<SupabaseAuth::HttpReply> SupabaseAuth::send(QByteArray method, QString path,
                                                        QList<std::pair<QString, QString>> query,
                                                        std::optional<QByteArray> jsonBody,
                                                        std::optional<QString> bearerToken) {
    // endpoint strips any query or fragment of the base URL, so the request carries only these
    // parameters; an empty list means no query at all.
    const QUrl url = query.isEmpty() ? endpoint(path) : withQuery(endpoint(path), query);
    // Every auth request carries a secret: a token, a sign-in code or its verifier.
    requireProtectedTransport(url);

    QNetworkRequest request(url);
    // The 60 000 ms timeout aborts the transfer when no data moves for that long.
    request.setTransferTimeout(int(requestTimeout.count()));
    // Redirects are followed only within the same origin, so the key and token headers are not
    // carried to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    const QByteArray key = settings_.publicKey.toUtf8();
    request.setRawHeader("apikey", key);
    // Without a user token, the public key doubles as the bearer, as in the /token calls.
    request.setRawHeader("Authorization", "Bearer " + (bearerToken ? bearerToken->toUtf8() : key));
    // Selects the error shape {"code","message"} on the service's side.
    request.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
    if (jsonBody)
        request.setRawHeader("Content-Type", "application/json");

    const Lifetime alive = lifetime();
    const ReplyInFlight inFlight(
        network_->sendCustomRequest(request, method, jsonBody.value_or(QByteArray())));
    // A QPointer turns null if the reply is deleted, which lets the destructor skip replies that
    // are already gone.
    replies_.append(QPointer<QNetworkReply>(inFlight.get()));
    ReplySizeLimit sizeLimit(inFlight.get(), ReplySizeLimit::defaultBytes);
    const QNetworkReply *reply = co_await inFlight.finished();
    // Checked before any member is touched again, because the object may have been destroyed while
    // this request was suspended.
    ensureAlive(alive);
    // Deleted unfinished: the network manager went first.
    if (!reply)
        throw NetworkTransportError::cancelled();
    replies_.removeAll(QPointer<QNetworkReply>(inFlight.get()));
    sizeLimit.check();

    // There is no status attribute when no HTTP response arrived (connection, TLS or timeout
    // trouble), and that becomes a transport error. Any real status, 4xx and 5xx included, is
    // returned for the caller to judge.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkTransportError::fromReply(*reply);
    co_return HttpReply{
        .status = status.toInt(),
        .body = sizeLimit.takeBody(),
        .errorCodeHeader = reply->rawHeader("x-sb-error-code"),
    };
}

// Inclusive range: 204 passes, while 302 and 401 throw.
void SupabaseAuth::requireSuccess(const HttpReply &reply) {
    if (reply.status < 200 || reply.status > 299)
        throw SupabaseAuthError::fromReply(reply.status, reply.body, reply.errorCodeHeader);
}

SupabaseSession SupabaseAuth::decodeSession(const QByteArray &body) const {
    const JsonObjectReader reader(parseJson(body), QString());
    const qint64 expiresIn =
        wholeSeconds(reader.required<double>("expires_in"), QStringLiteral("expires_in"));
    // A service-sent expires_at is preferred; otherwise it is derived from now, e.g. now 1 700 000
    // 000 and expires_in 3600 give 1 700 003 600.
    const std::optional<double> expiresAt = reader.optional<double>("expires_at");

    const JsonObjectReader user(reader.required<QJsonObject>("user"), QStringLiteral("user"));
    const QString userID = user.required<QString>("id");
    const QUuid uuid = QUuid::fromString(userID);
    // fromString yields the null UUID both for unparsable text and for the null UUID's own text,
    // so the comparison tells the two apart.
    if (uuid.isNull() && userID != QUuid().toString(QUuid::WithoutBraces))
        json::fail(QStringLiteral("user.id"), QStringLiteral("is not a UUID"));

    // Each required() throws when its field is missing or has the wrong type, so a partial reply
    // never becomes a session.
    return SupabaseSession{
        .accessToken = reader.required<QString>("access_token"),
        .refreshToken = reader.required<QString>("refresh_token"),
        .expiresAt = expiresAt ? wholeSeconds(*expiresAt, QStringLiteral("expires_at"))
                               : now().toSecsSinceEpoch() + expiresIn,
        .expiresIn = expiresIn,
        .tokenType = reader.required<QString>("token_type"),
        .user =
            SupabaseUser{
                // Canonical lower-case form: realtime channel names and row owners use it.
                .id = uuid.toString(QUuid::WithoutBraces),
                .email = user.optional<QString>("email"),
            },
    };
}

} // namespace kestrevale
