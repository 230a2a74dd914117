/*
 * Plays the server side of a Phoenix-channel websocket for tests. onNewConnection tracks each
 * socket in connections_. onTextMessage records every JSON object frame, answers heartbeats, and
 * handles phx_join and phx_leave by updating that connection's map from topic to join ref, with
 * join answers set per topic by setJoinAnswer. Test-driven methods push frames out: broadcast
 * reaches joined connections only, sendChannelEvent ends joins, sendStaleChannelEvent replays a
 * given ref everywhere, and dropConnections and closeConnections end every socket.
 */
#include "support/FakeRealtimeServer.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>

namespace kestrevale {

FakeRealtimeServer::FakeRealtimeServer(QObject *parent)
    : QObject(parent), server_(new QWebSocketServer(QStringLiteral("FakeRealtimeServer"),
                                                    QWebSocketServer::NonSecureMode, this)) {
    connect(server_, &QWebSocketServer::newConnection, this, &FakeRealtimeServer::onNewConnection);
}

FakeRealtimeServer::~FakeRealtimeServer() {
    // Disconnecting first keeps the disconnected handler from editing connections_ while this loop
    // walks it during destruction.
    for (const Connection &connection : std::as_const(connections_)) {
        connection.socket->disconnect(this);
        connection.socket->abort();
    }
}

bool FakeRealtimeServer::listen() {
    return server_->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeRealtimeServer::port() const {
    return server_->serverPort();
}

// Scheme, host and port only; the caller derives the websocket address from this backend URL.
QUrl FakeRealtimeServer::backendURL() const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server_->serverPort());
    return url;
}

void FakeRealtimeServer::setJoinAnswer(const QString &topic, JoinAnswer answer,
                                       const QString &reason) {
    // Inserting replaces any earlier rule for the topic; the rule applies to later joins only.
    joinRules_.insert(topic, JoinRule{answer, reason});
}

void FakeRealtimeServer::broadcast(const QString &topic, const QString &event,
                                   const QJsonObject &payload) {
    // The outer event is always "broadcast" with a null ref; the caller's event name and payload
    // sit one level down, inside the payload.
    const QJsonObject frame{
        {QStringLiteral("topic"), topic},
        {QStringLiteral("event"), QStringLiteral("broadcast")},
        {QStringLiteral("ref"), QJsonValue()},
        {QStringLiteral("payload"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("broadcast")},
                     {QStringLiteral("event"), event},
                     {QStringLiteral("payload"), payload}}},
    };
    for (const Connection &connection : std::as_const(connections_)) {
        if (connection.joins.contains(topic))
            sendFrame(connection.socket, frame);
    }
}

// Goes to every connection, joined or not, and is sent unparsed, so malformed frames can be
// tested.
void FakeRealtimeServer::sendRaw(const QString &text) {
    for (const Connection &connection : std::as_const(connections_))
        connection.socket->sendTextMessage(text);
}

QJsonObject FakeRealtimeServer::channelEvent(const QString &topic, const QString &event,
                                             const QString &joinRef) {
    // Protocol 1.0.0 sends no "join_ref" to clients; the join's ref stands in "ref".
    return QJsonObject{{QStringLiteral("topic"), topic},
                       {QStringLiteral("event"), event},
                       {QStringLiteral("ref"), joinRef},
                       {QStringLiteral("payload"), QJsonObject{}}};
}

void FakeRealtimeServer::sendChannelEvent(const QString &topic, const QString &event) {
    for (Connection &connection : connections_) {
        if (!connection.joins.contains(topic))
            continue;
        // Either event ends the server side of the channel.
        const QString joinRef = connection.joins.take(topic);
        sendFrame(connection.socket, channelEvent(topic, event, joinRef));
    }
}

// Leaves joins untouched and reaches every connection, joined or not, carrying whatever ref the
// test passes.
void FakeRealtimeServer::sendStaleChannelEvent(const QString &topic, const QString &event,
                                               const QString &joinRef) {
    for (const Connection &connection : std::as_const(connections_))
        sendFrame(connection.socket, channelEvent(topic, event, joinRef));
}

void FakeRealtimeServer::dropConnections() {
    // The list is emptied up front, so isJoined is false and broadcasts reach no one as soon as
    // this returns.
    const auto connections = std::exchange(connections_, {});
    for (const Connection &connection : connections) {
        connection.socket->disconnect(this);
        connection.socket->abort();
        connection.socket->deleteLater();
    }
}

// Sends a websocket close handshake instead of an abort. The deleteLater connection is made after
// disconnect(this) and has the socket itself as receiver, so it survives that call.
void FakeRealtimeServer::closeConnections(int code, const QString &reason) {
    const auto connections = std::exchange(connections_, {});
    for (const Connection &connection : connections) {
        connection.socket->disconnect(this);
        connect(connection.socket, &QWebSocket::disconnected, connection.socket,
                &QObject::deleteLater);
        connection.socket->close(QWebSocketProtocol::CloseCode(code), reason);
    }
}

bool FakeRealtimeServer::isJoined(const QString &topic) const {
    for (const Connection &connection : connections_) {
        if (connection.joins.contains(topic))
            return true;
    }
    return false;
}

// Matches on the frame's event only; the two-argument overload narrows this further by topic.
QList<QJsonObject> FakeRealtimeServer::receivedFrames(const QString &event) const {
    QList<QJsonObject> matching;
    for (const QJsonObject &frame : frames_) {
        if (frame.value(QLatin1String("event")).toString() == event)
            matching.append(frame);
    }
    return matching;
}

QList<QJsonObject> FakeRealtimeServer::receivedFrames(const QString &topic,
                                                      const QString &event) const {
    QList<QJsonObject> matching;
    for (const QJsonObject &frame : receivedFrames(event)) {
        if (frame.value(QLatin1String("topic")).toString() == topic)
            matching.append(frame);
    }
    return matching;
}

void FakeRealtimeServer::onNewConnection() {
    while (QWebSocket *socket = server_->nextPendingConnection()) {
        // Parenting to the server frees any socket still alive when the server is destroyed.
        socket->setParent(this);
        ++acceptedConnections_;
        requestURLs_.append(socket->requestUrl());
        connections_.append(Connection{socket, {}});
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onTextMessage(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            connections_.removeIf(
                [socket](const Connection &connection) { return connection.socket == socket; });
            socket->deleteLater();
        });
    }
}

// Frames that are not JSON objects are neither recorded nor emitted. Frames from sockets no longer
// tracked are recorded and emitted but get no answer.
void FakeRealtimeServer::onTextMessage(QWebSocket *socket, const QString &text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject frame = document.object();
    frames_.append(frame);

    const QString topic = frame.value(QLatin1String("topic")).toString();
    const QString event = frame.value(QLatin1String("event")).toString();
    const QString ref = frame.value(QLatin1String("ref")).toString();
    Connection *connection = find(socket);
    if (connection) {
        if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
            if (answersHeartbeats_)
                reply(socket, topic, ref, QStringLiteral("ok"), {});
        } else if (event == QLatin1String("phx_join")) {
            // Rules are looked up per topic at join time, so a test can change the answer between
            // joins.
            const JoinRule rule = joinRules_.value(topic);
            if (rule.answer == JoinAnswer::ok) {
                // A join of a topic the connection holds replaces the old join, whose close
                // goes out first, as the service does.
                if (connection->joins.contains(topic))
                    sendFrame(socket, channelEvent(topic, QStringLiteral("phx_close"),
                                                   connection->joins.value(topic)));
                const QString joinRef = frame.value(QLatin1String("join_ref")).toString();
                // Keeps join_ref when the client sends one and falls back to ref otherwise; this
                // stored ref is what later phx_close frames carry.
                connection->joins.insert(topic, joinRef.isEmpty() ? ref : joinRef);
                reply(socket, topic, ref, QStringLiteral("ok"),
                      QJsonObject{{QStringLiteral("postgres_changes"), QJsonArray{}}});
            } else if (rule.answer == JoinAnswer::error) {
                reply(socket, topic, ref, QStringLiteral("error"),
                      QJsonObject{{QStringLiteral("reason"), rule.reason}});
            }
        } else if (event == QLatin1String("phx_leave")) {
            // take yields an empty ref when the topic was not joined, so only a join actually held
            // gets its phx_close, while the leave itself is always answered ok.
            const QString joinRef = connection->joins.take(topic);
            reply(socket, topic, ref, QStringLiteral("ok"), {});
            if (!joinRef.isEmpty())
                sendFrame(socket, channelEvent(topic, QStringLiteral("phx_close"), joinRef));
        }
        // "access_token" pushes get no answer on success, as on the real service.
    }
    // Emitted after any replies, so listeners see a frame only once the server has answered it.
    emit frameReceived(frame);
}

void FakeRealtimeServer::reply(QWebSocket *socket, const QString &topic, const QString &ref,
                               const QString &status, const QJsonObject &response) {
    sendFrame(socket, QJsonObject{{QStringLiteral("topic"), topic},
                                  {QStringLiteral("event"), QStringLiteral("phx_reply")},
                                  {QStringLiteral("ref"), ref},
                                  {QStringLiteral("payload"),
                                   QJsonObject{{QStringLiteral("status"), status},
                                               {QStringLiteral("response"), response}}}});
}

void FakeRealtimeServer::sendFrame(QWebSocket *socket, const QJsonObject &frame) {
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// The pointer refers into connections_ and stays valid only until that list changes.
FakeRealtimeServer::Connection *FakeRealtimeServer::find(QWebSocket *socket) {
    for (Connection &connection : connections_) {
        if (connection.socket == socket)
            return &connection;
    }
    return nullptr;
}

} // namespace kestrevale
