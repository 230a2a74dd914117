/*
 * Sends one HTTP request and awaits its answer. Each pass of exchangeHttp starts the request
 * through startHttpRequest, hands the reply to a ReplyInFlight that owns it, and caps its body
 * with a ReplySizeLimit. After the reply finishes, it either follows a one-time redirect and goes
 * round again, or turns the reply into an HttpReply through replyOf. requireHttpSuccess then turns
 * a non-2xx HttpReply into a DesktopError.
 */
#include "services/HttpExchange.h"

#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"
#include "services/ReplyInFlight.h"
#include "services/ReplySizeLimit.h"
#include "services/SentOnceRequest.h"
#include "services/ServerErrorText.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>

#include <optional>

namespace kestrevale {

namespace {

std::optional<QString> decodeUtf8(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end an error; the BOM is part of the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // An invalid or cut-off sequence gives nullopt instead of text with replacement characters, so
    // the caller can use its fallback.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

NetworkTransportError transportFailure(const QNetworkReply &reply) {
    // Only its owner stops a reply, and only once nobody waits for it any more: a reply that ends
    // cancelled while awaited outlived its transfer time-out.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return NetworkTransportError(QNetworkReply::TimeoutError,
                                     QStringLiteral("The server did not answer in time."));
    // Any other failure keeps Qt's own code and text.
    return NetworkTransportError::fromReply(reply);
}

// The answer of a finished reply, or its failure.
HttpReply replyOf(const QNetworkReply &reply, ReplySizeLimit &sizeLimit) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply.error() != QNetworkReply::NoError)
            throw transportFailure(reply);
        throw DesktopError::invalidResponse();
    }
    HttpReply result;
    result.status = status.toInt();
    // Only a 2xx paired with a transport error fails here. A 404 that Qt flags as an error falls
    // through with its body.
    if (result.isSuccess() && reply.error() != QNetworkReply::NoError)
        throw transportFailure(reply);
    // takeBody may itself throw if the bytes still unread push the body over the cap.
    result.body = sizeLimit.takeBody();
    const QByteArray contentType = reply.rawHeader("Content-Type");
    // For "text/html; charset=utf-8" this yields "text/html". A missing header gives an empty
    // array and an index of -1, so mediaType ends up empty.
    const qsizetype parameters = contentType.indexOf(';');
    result.mediaType =
        QString::fromLatin1(parameters < 0 ? contentType : contentType.left(parameters)).trimmed();
    return result;
}

} // namespace

QCoro::Task<HttpReply> exchangeHttp(QNetworkAccessManager &network, QNetworkRequest request,
                                    QByteArray method, QByteArray body) {
    // The QPointer lets every pass, including one after a redirect, notice that the manager was
    // deleted.
    const QPointer<QNetworkAccessManager> manager(&network);
    // The original URL is listed first, so a redirect back to it is refused.
    QList<QUrl> tried{request.url()};
    for (;;) {
        if (!manager)
            throw NetworkTransportError::cancelled();
        // Scoped to one pass: on continue or co_return its destructor lets the reply go before any
        // next request starts.
        const ReplyInFlight inFlight(startHttpRequest(*manager, request, method, body));
        ReplySizeLimit sizeLimit(inFlight.get(), ReplySizeLimit::defaultBytes);
        const QNetworkReply *reply = co_await inFlight.finished();
        if (!reply)
            throw NetworkTransportError::cancelled();
        // Checked before the redirect test, so a cut-off 307 fails instead of being followed.
        sizeLimit.check();
        if (const std::optional<QUrl> next = redirectedOnce(*reply, tried)) {
            request.setUrl(*next);
            continue;
        }
        co_return replyOf(*reply, sizeLimit);
    }
}

void requireHttpSuccess(const HttpReply &reply, const QString &fallback) {
    if (reply.isSuccess())
        return;
    const std::optional<QString> text = decodeUtf8(reply.body);
    throw DesktopError::requestFailed(
        text ? plainServerErrorText(reply.status, *text, reply.mediaType) : fallback, reply.status);
}

} // namespace kestrevale
