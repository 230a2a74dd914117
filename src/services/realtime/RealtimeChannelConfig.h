#pragma once

#include <QJsonObject>
#include <QString>

namespace kestrevale {

// What a channel asks the server for when it joins. The defaults are the server's own; only
// broadcast and presence options exist because no caller listens for database changes.
struct RealtimeChannelConfig {
    // Ask the server to acknowledge each broadcast this client sends.
    bool broadcastAck = false;
    // Receive the broadcasts this client sends itself.
    bool broadcastSelf = false;
    QString presenceKey;
    bool presenceEnabled = false;
    bool isPrivate = false;

    bool operator==(const RealtimeChannelConfig &) const = default;
};

// The "config" object of a join payload.
QJsonObject toJoinConfig(const RealtimeChannelConfig &config);

} // namespace kestrevale
