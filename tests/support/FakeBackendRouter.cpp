/*
 * Gives one loopback port in front of two local servers: accept takes each incoming connection,
 * route waits until its request head has fully arrived, then picks the WebSocket port when the
 * head asks for an upgrade and the HTTP port otherwise, and relay pipes bytes both ways. Nothing
 * is read from the client before that choice, so the upstream gets the request bytes unchanged.
 */
#include "support/FakeBackendRouter.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace kestrevale {

namespace {

// Matching is per line and case-insensitive; trimming drops the CR of CRLF, so "Upgrade:
// WebSocket\r" becomes "upgrade: websocket" and matches.
bool asksForWebSocket(const QByteArray &head) {
    for (const QByteArray &line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed().toLower();
        if (trimmed.startsWith("upgrade:") && trimmed.contains("websocket"))
            return true;
    }
    return false;
}

// Relays `from` to `to` from now on, and closes `to` once `from` has closed.
void relay(QTcpSocket *from, QTcpSocket *to) {
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
    QObject::connect(from, &QTcpSocket::disconnected, to, [to] {
        if (to->state() == QAbstractSocket::ConnectedState)
            to->disconnectFromHost();
    });
}

} // namespace

FakeBackendRouter::FakeBackendRouter(quint16 httpPort, quint16 webSocketPort, QObject *parent)
    : QObject(parent), httpPort_(httpPort), webSocketPort_(webSocketPort),
      server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &FakeBackendRouter::accept);
}

FakeBackendRouter::~FakeBackendRouter() = default;

bool FakeBackendRouter::listen() {
    // Port 0 lets the system pick a free port; url() reads it back from the server.
    return server_->listen(QHostAddress::LocalHost, 0);
}

QUrl FakeBackendRouter::url() const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server_->serverPort());
    return url;
}

void FakeBackendRouter::accept() {
    while (QTcpSocket *client = server_->nextPendingConnection()) {
        client->setParent(this);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        // The request head tells where the connection goes; nothing is consumed before that.
        connect(client, &QTcpSocket::readyRead, this, [this, client] { route(client); });
    }
}

void FakeBackendRouter::route(QTcpSocket *client) {
    const QByteArray head = client->peek(client->bytesAvailable());
    // Until the blank line ending the head has arrived, wait for the next readyRead; peek leaves
    // the bytes buffered for later.
    if (!head.contains("\r\n\r\n"))
        return;
    // Drops this router's readyRead handler so route runs once per connection; the relay
    // connections use the sockets as context and stay.
    client->disconnect(this);

    // Parented to the client, so the upstream socket goes with it when the client's deleteLater
    // runs on disconnect.
    auto *upstream = new QTcpSocket(client);
    relay(client, upstream);
    relay(upstream, client);
    upstream->connectToHost(QHostAddress::LocalHost,
                            asksForWebSocket(head) ? webSocketPort_ : httpPort_);
    // Held until the connection is up.
    upstream->write(client->readAll());
}

} // namespace kestrevale
