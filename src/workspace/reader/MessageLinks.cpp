/*
 * Accepts only valid http, https and mailto links, matching the scheme without regard to case, and
 * supplies an opener that passes a URL to the desktop's handler.
 */
#include "workspace/reader/MessageLinks.h"

#include <QDesktopServices>

namespace kestrevale {

bool isOpenableMessageLink(const QUrl &url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

MessageLinkOpener desktopLinkOpener() {
    return [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

} // namespace kestrevale
