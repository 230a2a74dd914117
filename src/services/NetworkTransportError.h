#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

namespace kestrevale {

// A failure of the network stack itself (no connection, time-out, broken or foreign protocol),
// passed on to the caller as Qt reported it.
class NetworkTransportError : public std::runtime_error {
public:
    NetworkTransportError(QNetworkReply::NetworkError code, QString errorString);

    // Builds the error from a finished reply's error flag and text.
    static NetworkTransportError fromReply(const QNetworkReply &reply);
    // A request given up on before it finished (its owner, its client or its network went), as
    // Qt reports an aborted reply.
    static NetworkTransportError cancelled();

    QNetworkReply::NetworkError code() const { return code_; }
    // Qt's own text for the failure; what the status line shows.
    const QString &errorString() const { return errorString_; }

private:
    QNetworkReply::NetworkError code_;
    QString errorString_;
};

} // namespace kestrevale
