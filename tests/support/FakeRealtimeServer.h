#pragma once

// A realtime server on 127.0.0.1 (port chosen by the OS) speaking the Phoenix channel protocol,
// version 1.0.0, as the hosted backend does at "/realtime/v1/websocket": it answers joins (or
// refuses them, or stays silent), heartbeats and leaves, records every frame it reads, and sends
// broadcasts or arbitrary text when a test asks. Tests can drop every connection or make it
// stop answering heartbeats.
//
//   FakeRealtimeServer server;
//   ASSERT_TRUE(server.listen());
//   RealtimeClient client(server.backendURL(), "public-key", ...);
//   ... subscribe ...
//   server.broadcast("realtime:mailbox:u1", "invalidate");
//   server.dropConnections();
//
// Everything runs on the thread that owns the server, through its event loop.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

class QWebSocket;
class QWebSocketServer;

namespace kestrevale {

class FakeRealtimeServer : public QObject {
    Q_OBJECT

public:
    enum class JoinAnswer { ok, error, none };

    explicit FakeRealtimeServer(QObject *parent = nullptr);
    ~FakeRealtimeServer() override;

    bool listen();
    quint16 port() const;
    // The backend base a client is configured with: "http://127.0.0.1:<port>".
    QUrl backendURL() const;

    // How joins of `topic` are answered from now on (all topics are accepted by default).
    void setJoinAnswer(const QString &topic, JoinAnswer answer,
                       const QString &reason = QStringLiteral("Unauthorized: access denied"));
    void setAnswersHeartbeats(bool answers) { answersHeartbeats_ = answers; }

    // {"topic":topic,"event":"broadcast","ref":null,"payload":{"type":"broadcast",
    // "event":event,"payload":payload}} to every connection that has joined the topic.
    void broadcast(const QString &topic, const QString &event, const QJsonObject &payload = {});
    // The text as one frame to every open connection.
    void sendRaw(const QString &text);
    // Sends a channel event such as "phx_error" or "phx_close" on a joined topic, which ends the
    // server's side of the channel. As the protocol does, the frame's "ref" is the ref of the
    // join it ends.
    void sendChannelEvent(const QString &topic, const QString &event);
    // The same event for an earlier join of the topic, one the client has already replaced, as
    // a late frame of that join would arrive; the current join stays.
    void sendStaleChannelEvent(const QString &topic, const QString &event, const QString &joinRef);
    // Aborts every open connection without a close handshake.
    void dropConnections();
    // Closes every open connection with a close handshake carrying `code` and `reason`, as the
    // service does when it turns a client away (codes 4000-4999).
    void closeConnections(int code, const QString &reason);

    int openConnectionCount() const { return int(connections_.size()); }
    int acceptedConnectionCount() const { return acceptedConnections_; }
    // The request URL of every accepted connection, in order.
    const QList<QUrl> &requestURLs() const { return requestURLs_; }
    // Whether any open connection has joined the topic and not left it.
    bool isJoined(const QString &topic) const;

    // Every JSON frame read from clients, in order; frames that are not JSON objects are kept
    // out.
    const QList<QJsonObject> &receivedFrames() const { return frames_; }
    QList<QJsonObject> receivedFrames(const QString &event) const;
    QList<QJsonObject> receivedFrames(const QString &topic, const QString &event) const;

signals:
    void frameReceived(const QJsonObject &frame);

private:
    struct Connection {
        QWebSocket *socket = nullptr;
        // The ref of the accepted join of each joined topic.
        QHash<QString, QString> joins;
    };
    struct JoinRule {
        JoinAnswer answer = JoinAnswer::ok;
        QString reason;
    };

    void onNewConnection();
    void onTextMessage(QWebSocket *socket, const QString &text);
    void reply(QWebSocket *socket, const QString &topic, const QString &ref, const QString &status,
               const QJsonObject &response);
    static void sendFrame(QWebSocket *socket, const QJsonObject &frame);
    static QJsonObject channelEvent(const QString &topic, const QString &event,
                                    const QString &joinRef);
    Connection *find(QWebSocket *socket);

    QWebSocketServer *server_ = nullptr;
    QList<Connection> connections_;
    QHash<QString, JoinRule> joinRules_;
    bool answersHeartbeats_ = true;
    int acceptedConnections_ = 0;
    QList<QUrl> requestURLs_;
    QList<QJsonObject> frames_;
};

} // namespace kestrevale
