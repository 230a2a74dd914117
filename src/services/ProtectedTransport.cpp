/*
 * Decides from a URL's scheme and host whether credentials may be sent, and turns a refusal into a
 * DesktopError that names the host.
 */
#include "services/ProtectedTransport.h"

#include "services/DesktopError.h"

#include <QHostAddress>

namespace kestrevale {

namespace {

bool isLoopbackHost(const QString &host) {
    // Matched by name, since QHostAddress parses only literal addresses.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool allowsCredentials(const QUrl &url) {
    // Every scheme but http, whatever its case, allows credentials.
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return true;
    return isLoopbackHost(url.host());
}

void requireProtectedTransport(const QUrl &url) {
    if (!allowsCredentials(url)) {
        throw DesktopError::requestFailed(
            QStringLiteral("Refusing to send credentials over unencrypted HTTP to %1.")
                .arg(url.host()));
    }
}

} // namespace kestrevale
