#pragma once

#include <QUrl>

#include <functional>

namespace kestrevale {

// Opens a link outside the app; false when nothing could open it.
using MessageLinkOpener = std::function<bool(const QUrl &)>;

// Whether a link found in mail may be opened: web pages and new mail only. Anything else a
// stranger can put in a message (files, the app's own scheme, scripts, other handlers) is refused.
bool isOpenableMessageLink(const QUrl &url);

// The desktop's default handler.
MessageLinkOpener desktopLinkOpener();

} // namespace kestrevale
