#pragma once

// One loopback address for a whole fake backend, as the hosted project's gateway gives one
// address for all its services: connections that ask for a WebSocket upgrade are passed to the
// realtime fake, every other connection to the HTTP fake (auth, REST). Bytes are relayed as they
// come, both ways; when one side closes, so does the other.
//
//   FakeAuthServer auth;           FakeRealtimeServer realtime;
//   FakeBackendRouter router(auth.http().port(), realtime.port());
//   ASSERT_TRUE(router.listen());
//   ... environment.supabaseURL = router.url(); ...

#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace kestrevale {

class FakeBackendRouter : public QObject {
    Q_OBJECT

public:
    FakeBackendRouter(quint16 httpPort, quint16 webSocketPort, QObject *parent = nullptr);
    ~FakeBackendRouter() override;

    bool listen();
    // "http://127.0.0.1:<port>".
    QUrl url() const;

private:
    void accept();
    void route(QTcpSocket *client);

    quint16 httpPort_;
    quint16 webSocketPort_;
    QTcpServer *server_;
};

} // namespace kestrevale
