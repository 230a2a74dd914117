#pragma once

// A private peer-to-peer D-Bus socket for the fakes that speak D-Bus: no bus daemon and no
// session of the user's. Each client connection gets a server side of its own, set up by the
// fake as it arrives.

#include <QDBusConnection>
#include <QDBusServer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace kestrevale::testing {

class FakeDBusPeer : public QObject {
    Q_OBJECT
public:
    // `setUp` readies the server side of each new client connection (exports objects, listens
    // for signals); `clientPrefix` names the client connections.
    FakeDBusPeer(QString clientPrefix, std::function<void(QDBusConnection &)> setUp,
                 QObject *parent = nullptr);
    ~FakeDBusPeer() override;

    // A client connection, returned once its server side is set up, so that nothing the client
    // sends first can outrun it.
    QDBusConnection connectClient();
    // The server side of every client connection so far.
    QList<QDBusConnection> &serverSide() { return serverSide_; }

private:
    QString clientPrefix_;
    QTemporaryDir directory_;
    std::unique_ptr<QDBusServer> server_;
    QList<QDBusConnection> serverSide_;
    QStringList clientNames_;
};

} // namespace kestrevale::testing
