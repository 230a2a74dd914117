/*
 * Turns a channel's join settings into the JSON "config" object that goes out with its join
 * request.
 */
#include "services/realtime/RealtimeChannelConfig.h"

#include <QJsonArray>

namespace kestrevale {

QJsonObject toJoinConfig(const RealtimeChannelConfig &config) {
    return QJsonObject{
        {QStringLiteral("broadcast"), QJsonObject{{QStringLiteral("ack"), config.broadcastAck},
                                                  {QStringLiteral("self"), config.broadcastSelf}}},
        {QStringLiteral("presence"),
         QJsonObject{{QStringLiteral("key"), config.presenceKey},
                     {QStringLiteral("enabled"), config.presenceEnabled}}},
        {QStringLiteral("postgres_changes"), QJsonArray{}},
        {QStringLiteral("private"), config.isPrivate},
    };
}

} // namespace kestrevale
