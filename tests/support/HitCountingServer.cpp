/*
 * Listens on the loopback address, counts each accepted connection, and drops it at once without a
 * reply.
 */
#include "HitCountingServer.h"

#include <QTcpSocket>

namespace kestrevale {

HitCountingServer::HitCountingServer() {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            ++hits_;
            socket->abort();
            socket->deleteLater();
        }
    });
}

QUrl HitCountingServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
}

} // namespace kestrevale
