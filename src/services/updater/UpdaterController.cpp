/*
 * Runs update checks. checkForUpdates starts a detached coroutine that awaits findUpdate and turns
 * its result or exception into one of three signals. findUpdate asks the providers for the feed
 * URL and the running version, fetches the feed with a timeout and parses it. It keeps the feed's
 * newest item only when that item beats the running version.
 */
#include "services/updater/UpdaterController.h"

#include "services/DesktopError.h"
#include "services/HttpExchange.h"
#include "services/control_plane/ControlPlaneClient.h"

#include <QPointer>

namespace kestrevale {

namespace {

// Holds the controller weakly, because it may be destroyed while the request is in flight; each
// emit first checks that it is still alive.
QCoro::Task<> reportCheck(QPointer<UpdaterController> controller) {
    try {
        const std::optional<UpdateFeedItem> release = co_await controller->findUpdate();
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
    reportCheck(this);
}

QCoro::Task<std::optional<UpdateFeedItem>> UpdaterController::findUpdate() {
    const std::optional<QString> feedURL = feedURL_();
    if (!feedURL)
        throw DesktopError::invalidResponse();
    const QString currentVersion = currentVersion_();

    QNetworkRequest request{QUrl(*feedURL)};
    request.setTransferTimeout(int(feedTimeout.count()));
    // Nothing of `this` is used after the request is sent: the controller may be gone by then.
    const HttpReply reply = co_await exchangeHttp(*network_, request);
    requireHttpSuccess(reply, QStringLiteral("Unable to check for updates."));

    const std::optional<UpdateFeedItem> newest =
        UpdateFeed::parse(reply.body).newest(&ControlPlaneClient::isVersion);
    // The newest item must be strictly newer under isVersion. A feed whose newest item is 1.4.0,
    // checked against a running 1.4.0, gives none.
    if (!newest || !ControlPlaneClient::isVersion(newest->version, currentVersion))
        co_return std::nullopt;
    co_return newest;
}

} // namespace kestrevale
