/*
 * Keeps a channel's listener queues and feeds them. broadcastStream and joinedAgainStream hand out
 * queues, and RealtimeClient then fills them through deliverBroadcast and deliverJoinedAgain.
 * closeStreams ends every queue and forgets it; the destructor calls it, so listeners see their
 * streams end with the channel.
 */
#include "services/realtime/RealtimeChannel.h"

namespace kestrevale {

RealtimeChannel::RealtimeChannel(PrivateTag, QString topic, RealtimeChannelConfig config)
    : topic_(std::move(topic)), config_(std::move(config)) {}

RealtimeChannel::~RealtimeChannel() {
    closeStreams();
}

std::shared_ptr<RealtimeChannel::BroadcastStream>
RealtimeChannel::broadcastStream(const QString &event) {
    auto stream = BroadcastStream::create();
    // A stream asked for after removal is returned already closed instead of being kept, since
    // nothing would ever fill it.
    if (state_ == State::removed)
        stream->close();
    else
        streams_.append({event, stream});
    return stream;
}

std::shared_ptr<RealtimeChannel::JoinedAgainStream> RealtimeChannel::joinedAgainStream() {
    auto stream = JoinedAgainStream::create();
    if (state_ == State::removed)
        stream->close();
    else
        joinedAgainStreams_.append(stream);
    return stream;
}

void RealtimeChannel::deliverBroadcast(const QString &event, const QJsonObject &message) {
    // A listener that stopped closes its stream; nobody reads it any more.
    streams_.removeIf([](const auto &entry) { return entry.second->isClosed(); });
    for (const auto &[streamEvent, stream] : std::as_const(streams_)) {
        if (streamEvent == event)
            stream->push(message);
    }
}

void RealtimeChannel::deliverJoinedAgain() {
    joinedAgainStreams_.removeIf([](const auto &stream) { return stream->isClosed(); });
    for (const auto &stream : std::as_const(joinedAgainStreams_))
        stream->push({});
}

void RealtimeChannel::closeStreams() {
    for (const auto &entry : std::as_const(streams_))
        entry.second->close();
    streams_.clear();
    for (const auto &stream : std::as_const(joinedAgainStreams_))
        stream->close();
    joinedAgainStreams_.clear();
}

} // namespace kestrevale
