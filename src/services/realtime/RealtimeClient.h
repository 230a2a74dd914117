#pragma once

#include "services/AsyncQueue.h"
#include "services/realtime/RealtimeChannel.h"
#include "services/realtime/RealtimeChannelConfig.h"
#include "services/realtime/RealtimeFrame.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace kestrevale {

// How long the realtime client waits, and how often it tries; injectable so tests run fast.
struct RealtimeTimings {
    std::chrono::milliseconds heartbeatInterval{25'000};
    // How long a join, a leave or the opening of the socket may take.
    std::chrono::milliseconds timeout{10'000};
    // Reconnect delays: the first, doubled after each failed attempt, capped.
    std::chrono::milliseconds reconnectDelay{7'000};
    std::chrono::milliseconds maxReconnectDelay{30'000};
    // Delays between join attempts: the first, doubled, capped.
    std::chrono::milliseconds joinRetryDelay{1'000};
    std::chrono::milliseconds maxJoinRetryDelay{30'000};
    int maxJoinAttempts = 5;
};

// The backend's realtime service: Phoenix channels (protocol version 1.0.0, one JSON object per
// text frame) over one WebSocket to "<backend>/realtime/v1/websocket".
//
// The socket opens on the first subscription and closes when the last channel is removed. While
// channels are wanted the client keeps the connection alive: a heartbeat, and after a close, an
// error or an unanswered heartbeat, a reconnect with growing delays and a fresh join of every
// channel that was joined, which the channel's joinedAgainStream() reports. A close with a code
// from 4000 to 4999 is the service turning the client away: then nothing reconnects, joins under
// way fail, and the channels stay unjoined until the next subscribe() asks again. Frames the client
// cannot use (not JSON, no topic or event, a topic it does not hold, oversized) are dropped.
//
// Lives on one thread (the GUI thread); every coroutine resumes there.
class RealtimeClient : public QObject {
    Q_OBJECT

public:
    // The user's access token for the next join, or nothing to join with the socket's key
    // alone. Its failure fails the subscription.
    using AccessTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    // Text frames longer than this are dropped unread; nothing the client listens for comes
    // close.
    static constexpr qsizetype maxFrameLength = RealtimeFrame::maxLength;

    RealtimeClient(QUrl backendURL, QString publicKey, AccessTokenProvider accessToken,
                   RealtimeTimings timings = {}, QObject *parent = nullptr);
    ~RealtimeClient() override;

    // "ws(s)://<backend host>/<backend path>/realtime/v1/websocket?apikey=<key>&vsn=1.0.0".
    QUrl endpointURL() const;

    // Registers a channel for "realtime:<name>"; nothing is sent yet. A channel made for a topic
    // that already has one replaces it: the old one is left and its streams end.
    std::shared_ptr<RealtimeChannel> channel(const QString &name, RealtimeChannelConfig config);

    // Joins the channel, opening the connection first when needed. A join that gets no answer
    // (or no connection) is tried again up to `maxJoinAttempts` times; a join the server
    // refuses, or a connection it turns away, fails at once (RealtimeError::Kind::joinRefused).
    // Throws RealtimeError, or DesktopError::requestFailed when the connection would carry the
    // user's token unencrypted to a host outside this machine.
    QCoro::Task<> subscribe(std::shared_ptr<RealtimeChannel> channel);

    // Leaves the channel (waiting at most the time-out for the server's answer) and forgets it;
    // its streams end. Closes the connection when no channel remains. Never fails; a channel
    // already removed is left alone.
    QCoro::Task<> removeChannel(std::shared_ptr<RealtimeChannel> channel);

    // Hands a renewed access token to every joined channel (and to later joins).
    void setAccessToken(const QString &token);

    // Leaves and forgets every channel and closes the connection (the user signed out).
    void closeConnection();

    bool isConnected() const { return open_; }
    QList<std::shared_ptr<RealtimeChannel>> channels() const { return channels_; }

private:
    struct PushReply {
        enum class Status { ok, error, timedOut, connectionLost, turnedAway };
        Status status = Status::connectionLost;
        QJsonObject response;
    };
    using ReplyQueue = AsyncQueue<PushReply>;
    struct PendingReply {
        QString topic;
        std::shared_ptr<ReplyQueue> queue;
        // Set for joins: an accepted join marks its channel joined at once, before any
        // broadcast that follows the reply in the same read can arrive.
        std::weak_ptr<RealtimeChannel> joiningChannel;
        // The join is the client's own, after the channel was lost: its acceptance tells the
        // channel's listeners, ahead of any broadcast behind it.
        bool joinsAgain = false;
    };

    QCoro::Task<PushReply> joinOnce(std::shared_ptr<RealtimeChannel> channel, quint64 generation,
                                    bool joinsAgain);
    QCoro::Task<> rejoin(std::shared_ptr<RealtimeChannel> channel,
                         std::chrono::milliseconds firstDelay);
    QCoro::Task<bool> waitForOpen();
    std::shared_ptr<ReplyQueue> expectReply(const QString &ref, const QString &topic,
                                            std::weak_ptr<RealtimeChannel> joining = {},
                                            bool joinsAgain = false);

    void ensureConnection();
    void openSocket();
    void onConnected(QWebSocket *socket);
    void onSocketLost(QWebSocket *socket);
    void dropSocket();
    void scheduleReconnect();
    void stopAfterBeingTurnedAway(const QString &reason);
    void closeIfUnused();
    bool wantsConnection() const;
    void failPendingReplies(PushReply::Status status, const QJsonObject &response = {});
    void forget(const std::shared_ptr<RealtimeChannel> &channel);
    void sendLeave(const RealtimeChannel &channel);

    void sendHeartbeat();
    void send(const QString &topic, const QString &event, const QJsonObject &payload,
              const QString &ref, const QString &joinRef = {});
    QString makeRef();
    std::chrono::milliseconds joinRetryDelay(int failedAttempts) const;
    void ensureSafeTransport() const;

    void handleFrame(const QString &text);
    void handleReply(const QString &topic, const QString &ref, const QJsonObject &payload);
    void handleChannelFailure(const std::shared_ptr<RealtimeChannel> &channel);
    std::shared_ptr<RealtimeChannel> channelForTopic(const QString &topic) const;

    QUrl backendURL_;
    QString publicKey_;
    AccessTokenProvider accessToken_;
    RealtimeTimings timings_;

    QWebSocket *socket_ = nullptr;
    bool open_ = false;
    QTimer heartbeatTimer_;
    QTimer reconnectTimer_;
    int reconnectAttempts_ = 0;
    quint64 lastRef_ = 0;
    std::optional<QString> pendingHeartbeatRef_;
    std::optional<QString> lastAccessToken_;
    // Why the service last turned the client away; set until a subscribe() asks again.
    std::optional<QString> turnedAwayReason_;

    QList<std::shared_ptr<RealtimeChannel>> channels_;
    QHash<QString, PendingReply> pendingReplies_;
    QList<std::shared_ptr<AsyncQueue<bool>>> openWaiters_;
};

} // namespace kestrevale
