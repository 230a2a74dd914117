#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kestrevale {

// One release as the update feed lists it.
struct UpdateFeedItem {
    // The release's version as users see it: the item's short version string when it has one,
    // else its build version.
    QString version;
    std::optional<QString> title;
    // Where the user reads about the release and gets it: the item's link, else its release
    // notes, else the feed's own link. Only http and https pages are kept.
    std::optional<QUrl> pageURL;

    bool operator==(const UpdateFeedItem &) const = default;
};

// The update feed (an RSS 2.0 appcast with the Sparkle namespace). Only what points the user to
// a release page is read; download enclosures and their signatures are ignored, because this
// client never installs anything itself.
struct UpdateFeed {
    // Items without any version are left out.
    QList<UpdateFeedItem> items;

    // Throws DesktopError::invalidResponse when the bytes are not a well-formed RSS document.
    static UpdateFeed parse(const QByteArray &xml);

    // The item with the greatest version (the first of equals), under `isNewer(a, b)`.
    std::optional<UpdateFeedItem>
    newest(const std::function<bool(const QString &, const QString &)> &isNewer) const;

    bool operator==(const UpdateFeed &) const = default;
};

} // namespace kestrevale
