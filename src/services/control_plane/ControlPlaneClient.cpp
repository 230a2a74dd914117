#include "services/control_plane/ControlPlaneClient.h"

#include "services/DesktopError.h"
#include "services/ProtectedTransport.h"
#include "services/SentOnceRequest.h"

#include <QNetworkAccessManager>

namespace kestrevale {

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
    requireProtectedTransport(url);
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout_.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + session.accessToken.toUtf8());
    return request;
}

QCoro::Task<HttpReply> ControlPlaneClient::postJSON(QString path, SupabaseSession session,
                                                    QByteArray body) const {
    QNetworkRequest request = authorizedRequest(resolveOrThrow(path), session);
    request.setRawHeader("Content-Type", "application/json");
    // A POST of the control plane acts: it must never go out twice.
    markSentOnce(request);
    co_return co_await send(std::move(request), "POST", std::move(body));
}

QCoro::Task<HttpReply> ControlPlaneClient::send(QNetworkRequest request, QByteArray method,
                                                QByteArray body) const {
    // Nothing of `this` is touched after the request is sent: the client may be gone by then.
    return exchangeHttp(*network_, std::move(request), std::move(method), std::move(body));
}

} // namespace kestrevale
