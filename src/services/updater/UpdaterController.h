#pragma once

#include "services/updater/UpdateFeed.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevale {

// Our updater: it reads the update feed and tells the user interface about a newer release and
// its web page. It never downloads or runs anything; getting the new build is left to the user
// and the browser.
class UpdaterController : public QObject {
    Q_OBJECT

public:
    // Asked at every check; none when no feed URL can be formed.
    using FeedURLProvider = std::function<std::optional<QString>()>;
    using VersionProvider = std::function<QString()>;

    static constexpr std::chrono::milliseconds feedTimeout = std::chrono::seconds(60);

    // `network` must outlive the controller.
    UpdaterController(FeedURLProvider feedURL, VersionProvider currentVersion,
                      QNetworkAccessManager &network, QObject *parent = nullptr);

    // Starts a check; the outcome arrives as one of the signals below.
    void checkForUpdates();

    // The newest release of the feed when it is newer than the running version, else none.
    // Fails with DesktopError::invalidResponse without a feed URL or for a reply that is not a
    // feed, DesktopError::requestFailed for a status outside 200-299 (the body's text, or
    // "Unable to check for updates." when it is not UTF-8), NetworkTransportError when the
    // network fails.
    QCoro::Task<std::optional<UpdateFeedItem>> findUpdate();

signals:
    void updateFound(const kestrevale::UpdateFeedItem &release);
    void noUpdateFound();
    void updateCheckFailed(const QString &message);

private:
    FeedURLProvider feedURL_;
    VersionProvider currentVersion_;
    QNetworkAccessManager *network_;
};

} // namespace kestrevale
