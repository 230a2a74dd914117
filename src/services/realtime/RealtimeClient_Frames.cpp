// What the client does with each frame the server sends. Anything malformed or unexpected is
// dropped here without touching the client's state: the peer is on the network.
#include "services/realtime/RealtimeClient.h"
#include "services/realtime/RealtimeFrame.h"

namespace kestrevale {

namespace {
using State = RealtimeChannel::State;
const QString phoenixTopic = QStringLiteral("phoenix");
} // namespace

void RealtimeClient::handleFrame(const QString &text) {
    const auto frame = RealtimeFrame::parse(text);
    if (!frame)
        return;
    const QString &topic = frame->topic;
    const QString &event = frame->event;
    const QString &ref = frame->ref;
    const QJsonObject &payload = frame->payload;

    if (topic == phoenixTopic) {
        if (event == QLatin1String("phx_reply") && pendingHeartbeatRef_ &&
            ref == *pendingHeartbeatRef_)
            pendingHeartbeatRef_.reset();
        return;
    }
    if (event == QLatin1String("phx_reply")) {
        handleReply(topic, ref, payload);
        return;
    }

    const auto channel = channelForTopic(topic);
    if (!channel)
        return;
    if (event == QLatin1String("broadcast")) {
        const QJsonValue broadcastEvent = payload.value(QLatin1String("event"));
        if (channel->state_ == State::joined && broadcastEvent.isString())
            channel->deliverBroadcast(broadcastEvent.toString(), payload);
        return;
    }
    // The server's channel process crashed or was shut down (an expired token, for one) while
    // we still want it: join it again. The frame's ref names the join it ends (protocol 1.0.0
    // sends no join_ref to clients); one that names an older join of the topic, left or
    // replaced since, arrives late and must not tear down the join that stands now.
    if (event == QLatin1String("phx_error") || event == QLatin1String("phx_close")) {
        if (channel->state_ == State::joined && ref == channel->joinRef_)
            handleChannelFailure(channel);
    }
}

void RealtimeClient::handleReply(const QString &topic, const QString &ref,
                                 const QJsonObject &payload) {
    if (ref.isEmpty())
        return;
    const auto found = pendingReplies_.find(ref);
    if (found == pendingReplies_.end() || found->topic != topic)
        return;
    const PendingReply pending = *found;
    pendingReplies_.erase(found);

    PushReply reply;
    reply.status = payload.value(QLatin1String("status")).toString() == QLatin1String("ok")
                       ? PushReply::Status::ok
                       : PushReply::Status::error;
    reply.response = payload.value(QLatin1String("response")).toObject();
    if (reply.status == PushReply::Status::ok) {
        const auto channel = pending.joiningChannel.lock();
        if (channel && channel->state_ == State::joining && channel->joinRef_ == ref) {
            channel->state_ = State::joined;
            if (pending.joinsAgain)
                channel->deliverJoinedAgain();
        }
    }
    pending.queue->push(reply);
}

void RealtimeClient::handleChannelFailure(const std::shared_ptr<RealtimeChannel> &channel) {
    channel->state_ = State::errored;
    rejoin(channel, joinRetryDelay(1));
}

std::shared_ptr<RealtimeChannel> RealtimeClient::channelForTopic(const QString &topic) const {
    for (const auto &channel : channels_) {
        if (channel->topic_ == topic)
            return channel;
    }
    return nullptr;
}

} // namespace kestrevale
