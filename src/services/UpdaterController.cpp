/*
 * Checks a release feed for a version to offer and reports the outcome as signals.
 * checkForUpdates() starts reportCheck, which awaits findUpdate() and emits updateFound,
 * noUpdateFound or updateCheckFailed while the controller still exists. findUpdate() fetches the
 * feed with a transfer timeout and turns transport and HTTP failures into exceptions. It then
 * keeps the feed's newest entry only when it passes the version check against the running version.
 */
#include "services/UpdaterController.h"

#include "services/ControlPlaneClient.h"
#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QStringDecoder>

namespace kestrevale {

namespace {

QString bodyText(const QByteArray &body) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    // A body that is not valid UTF-8 is replaced by a generic message rather than shown with
    // replacement characters.
    return decoder.hasError() ? QStringLiteral("Unable to check for updates.") : text;
}

QCoro::Task<> reportCheck(QPointer<UpdaterController> controller) {
    try {
        const std::optional<UpdateFeedItem> release = co_await controller->findUpdate();
        // The controller may have been destroyed while the check ran; then no signal is sent.
        if (!controller)
            co_return;
        if (release)
            emit controller->updateFound(*release);
        else
            emit controller->noUpdateFound();
    } catch (const std::exception &error) {
        if (controller)
            emit controller->updateCheckFailed(describe(error));
    }
}

} // namespace

UpdaterController::UpdaterController(FeedURLProvider feedURL, VersionProvider currentVersion,
                                     QNetworkAccessManager &network, QObject *parent)
    : QObject(parent), feedURL_(std::move(feedURL)), currentVersion_(std::move(currentVersion)),
      network_(&network) {}

void UpdaterController::checkForUpdates() {
    // The task is not awaited: the check runs on its own and reports only through signals.
    reportCheck(this);
}

QCoro::Task<std::optional<UpdateFeedItem>> UpdaterController::findUpdate() {
    const std::optional<QString> feedURL = feedURL_();
    if (!feedURL)
        throw DesktopError::invalidResponse();
    const QString currentVersion = currentVersion_();

    QNetworkRequest request{QUrl(*feedURL)};
    request.setTransferTimeout(int(feedTimeout.count()));
    // Nothing of `this` is used after the suspension: the controller may be gone by then, and
    // the reply with its network manager.
    const QPointer<QNetworkReply> reply(network_->get(request));
    // Deletes the reply on every way out of the coroutine, thrown errors included.
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    co_await reply.get();
    // The reply was destroyed before it finished, for instance together with its network manager.
    if (!reply)
        throw NetworkTransportError(QNetworkReply::OperationCanceledError,
                                    QStringLiteral("Operation canceled"));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status at all: a reply error becomes a transport failure, and a reply without one is
    // an invalid response.
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            throw NetworkTransportError::fromReply(*reply);
        throw DesktopError::invalidResponse();
    }
    const int code = status.toInt();
    if (code >= 200 && code <= 299 && reply->error() != QNetworkReply::NoError)
        throw NetworkTransportError::fromReply(*reply);
    const QByteArray body = reply->readAll();
    // Any status outside 200 to 299 becomes requestFailed with the server's body as its text, even
    // though Qt also flags such replies as errors.
    if (code < 200 || code > 299)
        throw DesktopError::requestFailed(bodyText(body));

    const std::optional<UpdateFeedItem> newest =
        UpdateFeed::parse(body).newest(&ControlPlaneClient::isVersion);
    // No update when the feed has no entry accepted by isVersion, or when its newest entry fails
    // isVersion against the running version.
    if (!newest || !ControlPlaneClient::isVersion(newest->version, currentVersion))
        co_return std::nullopt;
    co_return newest;
}

} // namespace kestrevale
