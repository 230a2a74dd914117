#pragma once

#include "services/AsyncQueue.h"
#include "services/RealtimeChannelConfig.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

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

private:
    friend class RealtimeClient;

    void deliverBroadcast(const QString &event, const QJsonObject &message);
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
};

} // namespace kestrevale
