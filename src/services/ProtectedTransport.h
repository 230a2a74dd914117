#pragma once

#include <QUrl>

namespace kestrevale {

// True when a request to `url` may carry credentials: anything but plain HTTP, or plain HTTP to
// a loopback host (a backend or control plane running on this machine).
bool allowsCredentials(const QUrl &url);

// Throws DesktopError::requestFailed naming the host when `url` does not allow credentials, so
// that a bearer token, refresh token or sign-in code never crosses the network in clear.
void requireProtectedTransport(const QUrl &url);

} // namespace kestrevale
