#include "services/DesktopError.h"

#include "model/DisplayFormatting.h"
#include "model/Json.h"
#include "services/NetworkTransportError.h"

namespace kestrevale {

DesktopError::DesktopError(Kind kind, QString message) : kind_(kind), message_(std::move(message)) {
    what_ = errorDescription().toStdString();
}

DesktopError DesktopError::missingConfiguration(QString message) {
    return DesktopError(Kind::missingConfiguration, std::move(message));
}

DesktopError DesktopError::requestFailed(QString message) {
    return DesktopError(Kind::requestFailed, std::move(message));
}

DesktopError DesktopError::requestFailed(QString message, int httpStatus) {
    DesktopError error(Kind::requestFailed, std::move(message));
    error.httpStatus_ = httpStatus;
    return error;
}

DesktopError DesktopError::invalidResponse() {
    return DesktopError(Kind::invalidResponse, QString());
}

DesktopError DesktopError::noSession() {
    return DesktopError(Kind::noSession, QString());
}

QString DesktopError::errorDescription() const {
    switch (kind_) {
    case Kind::missingConfiguration:
    case Kind::requestFailed:
        return message_;
    case Kind::invalidResponse:
        return QStringLiteral("The server returned an unexpected response.");
    case Kind::noSession:
        return QStringLiteral("You need to sign in again.");
    }
    return QString();
}

namespace {

// Qt's own texts are terse and technical ("Connection closed"); the status line says what
// happened the way a user would put it, for the failures a flaky network produces.
QString describeTransport(const NetworkTransportError &error) {
    switch (error.code()) {
    case QNetworkReply::RemoteHostClosedError:
    // A request sent at most once whose connection closed before the reply: Qt would have sent
    // it again.
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("The network connection was lost.");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The request timed out.");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    default:
        return error.errorString();
    }
}

QString describeAsGiven(const std::exception &error) {
    if (const auto *desktop = dynamic_cast<const DesktopError *>(&error)) {
        // A server that fails with an empty body would otherwise leave the status line blank,
        // as if nothing had gone wrong.
        const QString description = desktop->errorDescription();
        return description.trimmed().isEmpty() ? QStringLiteral("Request failed.") : description;
    }
    if (const auto *transport = dynamic_cast<const NetworkTransportError *>(&error))
        return describeTransport(*transport);
    if (const auto *decoding = dynamic_cast<const JsonDecodingError *>(&error))
        return decoding->message();
    return QString::fromUtf8(error.what());
}

} // namespace

QString describe(const std::exception &error) {
    // Most of what this gives comes from a server (its message, the key its document lacked),
    // and any of it may be shown: it reads as one plain run, as names do.
    return plainName(describeAsGiven(error));
}

} // namespace kestrevale
