/*
 * Runs a QDBusServer on a socket in its own temporary directory; each client from connectClient
 * gets a uniquely named connection, and its server side is handed to setUp and kept in serverSide_
 * before connectClient returns.
 */
#include "support/FakeDBusPeer.h"

#include "support/AsyncTestHelpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>

namespace kestrevale::testing {

FakeDBusPeer::FakeDBusPeer(QString clientPrefix, std::function<void(QDBusConnection &)> setUp,
                           QObject *parent)
    : QObject(parent), clientPrefix_(std::move(clientPrefix)) {
    // directory_ is declared before server_, so the temporary directory exists when the address
    // names it.
    server_ =
        std::make_unique<QDBusServer>(QStringLiteral("unix:tmpdir=%1").arg(directory_.path()));
    server_->setAnonymousAuthenticationAllowed(true);
    connect(server_.get(), &QDBusServer::newConnection, this,
            [this, setUp = std::move(setUp)](const QDBusConnection &connection) {
                QDBusConnection serverSide = connection;
                setUp(serverSide);
                serverSide_.append(serverSide);
            });
}

FakeDBusPeer::~FakeDBusPeer() {
    for (const QString &name : clientNames_)
        QDBusConnection::disconnectFromPeer(name);
    for (const QDBusConnection &connection : serverSide_)
        QDBusConnection::disconnectFromPeer(connection.name());
}

QDBusConnection FakeDBusPeer::connectClient() {
    // The UUID keeps names unique, since connectToPeer hands back an existing connection of the
    // same name.
    const QString name =
        clientPrefix_ + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    clientNames_.append(name);
    QDBusConnection client = QDBusConnection::connectToPeer(server_->address(), name);
    const QDeadlineTimer deadline(scaledDeadline(std::chrono::seconds(5)));
    const qsizetype before = serverSide_.size();
    // Waits for the newConnection handler to append the server side; once the deadline passes the
    // client is returned anyway.
    while (serverSide_.size() == before && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return client;
}

} // namespace kestrevale::testing
