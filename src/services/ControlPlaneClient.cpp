#include "services/ControlPlaneClient.h"

#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>

namespace kestrevale {

namespace {

// Owns a reply without racing its manager, which deletes its replies when it goes first.
// Dropping an unfinished reply aborts it, so a cancelled operation stops its request too.
class ReplyGuard {
public:
    explicit ReplyGuard(QNetworkReply *reply) : reply_(reply) {}
    ~ReplyGuard() {
        if (reply_)
            reply_->deleteLater();
    }
    ReplyGuard(const ReplyGuard &) = delete;
    ReplyGuard &operator=(const ReplyGuard &) = delete;

    QNetworkReply *get() const { return reply_.data(); }

private:
    QPointer<QNetworkReply> reply_;
};

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> decodeUtf8(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end an error; the BOM is part of the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

ControlPlaneClient::ControlPlaneClient(DesktopEnvironment environment,
                                       QNetworkAccessManager &network,
                                       std::chrono::milliseconds timeout)
    : environment_(std::move(environment)), network_(&network), timeout_(timeout) {}

std::optional<QUrl> ControlPlaneClient::requestURL(const QString &path) const {
    const QUrl reference(path, QUrl::StrictMode);
    QUrl base = environment_.controlPlaneURL;
    if (!reference.isValid() || !base.isValid())
        return std::nullopt;
    // Resolution already drops them for a reference with a path; an empty one would keep them.
    base.setQuery(QString());
    base.setFragment(QString());
    const QUrl resolved = base.resolved(reference);
    if (!resolved.isValid() || resolved.scheme().isEmpty() || resolved.host().isEmpty())
        return std::nullopt;
    return resolved;
}

QUrl ControlPlaneClient::resolveOrThrow(const QString &path) const {
    const std::optional<QUrl> url = requestURL(path);
    if (!url)
        throw DesktopError::invalidResponse();
    return *url;
}

QNetworkRequest ControlPlaneClient::authorizedRequest(const QUrl &url,
                                                      const SupabaseSession &session) const {
    // The bearer token is the user's whole mailbox: never let it cross the network in clear.
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
        !isLoopbackHost(url.host())) {
        throw DesktopError::requestFailed(
            QStringLiteral("Refusing to send credentials over unencrypted HTTP to %1.")
                .arg(url.host()));
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout_.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + session.accessToken.toUtf8());
    return request;
}

QCoro::Task<ControlPlaneClient::HttpReply>
ControlPlaneClient::postJSON(QString path, SupabaseSession session, QByteArray body) const {
    QNetworkRequest request = authorizedRequest(resolveOrThrow(path), session);
    request.setRawHeader("Content-Type", "application/json");
    co_return co_await send(std::move(request), "POST", std::move(body));
}

QCoro::Task<ControlPlaneClient::HttpReply>
ControlPlaneClient::send(QNetworkRequest request, QByteArray method, QByteArray body) const {
    // Nothing of `this` is touched after the first suspension: the client may be gone by then.
    const ReplyGuard guard(method == "GET" ? network_->get(request)
                                           : network_->sendCustomRequest(request, method, body));
    co_await guard.get();
    QNetworkReply *reply = guard.get();
    if (!reply)
        throw NetworkTransportError(QNetworkReply::OperationCanceledError,
                                    QStringLiteral("Operation canceled"));

    // The status comes first: Qt flags a 404 as an error, but for us it is an answer with a
    // body worth showing.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            throw NetworkTransportError::fromReply(*reply);
        throw DesktopError::invalidResponse();
    }
    HttpReply result;
    result.status = status.toInt();
    // A success whose transfer broke off has no trustworthy body.
    if (result.status >= 200 && result.status <= 299 && reply->error() != QNetworkReply::NoError)
        throw NetworkTransportError::fromReply(*reply);
    if (reply->isOpen())
        result.body = reply->readAll();
    const QByteArray contentType = reply->rawHeader("Content-Type");
    const qsizetype parameters = contentType.indexOf(';');
    result.mediaType =
        QString::fromLatin1(parameters < 0 ? contentType : contentType.left(parameters)).trimmed();
    co_return result;
}

void ControlPlaneClient::requireSuccess(const HttpReply &reply, const QString &fallback) {
    if (reply.status >= 200 && reply.status <= 299)
        return;
    throw DesktopError::requestFailed(decodeUtf8(reply.body).value_or(fallback));
}

} // namespace kestrevale
