#include "services/control_plane/ControlPlaneClient.h"

#include "model/DesktopDeepLink.h"
#include "services/DesktopError.h"
#include "services/ProtectedTransport.h"
#include "services/auth/NativeWebAuthenticationSession.h"

namespace kestrevale {

namespace {

// A query value as the page reads it: characters a query allows unescaped (":", "/", "?", "@")
// stay as they are, and everything that would end or split the value ("&", "=", "+", "#",
// spaces) is escaped.
QString queryValue(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value, ":/?@"));
}

} // namespace

QCoro::Task<std::optional<QString>>
ControlPlaneClient::connectGoogleMailbox(SupabaseSession session,
                                         NativeWebAuthenticationSession &webAuthentication) const {
    QUrl url = resolveOrThrow(QStringLiteral("api/auth/provider/google/start"));
    // The page needs the access token in its address; it must not cross the network in clear.
    requireProtectedTransport(url);
    const QString scheme = environment_.deepLinkScheme;
    url.setQuery(QStringLiteral("accessToken=") + queryValue(session.accessToken) +
                     QStringLiteral("&returnTo=") +
                     queryValue(scheme + QStringLiteral("://mail/account-connected")),
                 QUrl::StrictMode);
    if (!url.isValid())
        throw DesktopError::invalidResponse();

    // Nothing of `this` is touched from here on: the client may be gone when the browser returns.
    const QString callback = co_await webAuthentication.start(url, scheme);
    const std::optional<DesktopDeepLink> link = DesktopDeepLink::parse(callback, scheme);
    if (link) {
        if (const auto *connected = std::get_if<DesktopDeepLink::MailboxConnected>(&link->value))
            co_return connected->linkedAccountID;
        if (const auto *error = std::get_if<DesktopDeepLink::AuthError>(&link->value))
            throw DesktopError::requestFailed(error->message);
    }
    throw DesktopError::requestFailed(
        QStringLiteral("Mailbox connection callback was not recognized."));
}

} // namespace kestrevale
