#pragma once

#include "services/AsyncQueue.h"
#include "services/realtime/RealtimeChannelConfig.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <variant>

namespace kestrevale {

class RealtimeClient;

// One channel of the realtime connection, made by RealtimeClient::channel(). Its broadcast
// streams deliver what the server sends on the channel's topic; they end when the channel is
// removed, replaced or its client goes away.
class RealtimeChannel {
    struct PrivateTag {};

public:
    enum class State {
        // Made, or given up on; not on the server.
        idle,
        // A join is on its way.
        joining,
        joined,
        // Was joined; the connection or the server's channel failed, a rejoin is due.
        errored,
        // Left or forgotten; it will never join again.
        removed,
    };

    using BroadcastStream = AsyncQueue<QJsonObject>;
    using JoinedAgainStream = AsyncQueue<std::monostate>;

    RealtimeChannel(PrivateTag, QString topic, RealtimeChannelConfig config);
    ~RealtimeChannel();
    RealtimeChannel(const RealtimeChannel &) = delete;
    RealtimeChannel &operator=(const RealtimeChannel &) = delete;

    // "realtime:" followed by the name the channel was made with.
    const QString &topic() const { return topic_; }
    const RealtimeChannelConfig &config() const { return config_; }
    State state() const { return state_; }

    // One element per broadcast of `event` that arrives from now on, in arrival order: the
    // broadcast's payload object ({"type","event","payload",...}). On a removed channel the
    // stream is already closed.
    std::shared_ptr<BroadcastStream> broadcastStream(const QString &event);

    // One element each time the client joins the channel again on its own after losing it (the
    // socket dropped, or the server's channel failed): whatever was broadcast in between never
    // arrives, so a listener that mirrors server state should catch up. The first join, and a
    // join its owner asks for with subscribe(), deliver nothing. Ends like the broadcast
    // streams.
    std::shared_ptr<JoinedAgainStream> joinedAgainStream();

private:
    friend class RealtimeClient;

    void deliverBroadcast(const QString &event, const QJsonObject &message);
    void deliverJoinedAgain();
    void closeStreams();

    QString topic_;
    RealtimeChannelConfig config_;
    State state_ = State::idle;
    // The ref of the join that the server accepted (or is answering); pushes on the channel
    // quote it.
    QString joinRef_;
    // Bumped whenever a join loop takes the channel over (or it is removed), so that a loop
    // that lost it stops instead of fighting the new one.
    quint64 joinGeneration_ = 0;
    QList<std::pair<QString, std::shared_ptr<BroadcastStream>>> streams_;
    QList<std::shared_ptr<JoinedAgainStream>> joinedAgainStreams_;
};

} // namespace kestrevale
