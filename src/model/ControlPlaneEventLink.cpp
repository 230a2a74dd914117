/*
 * JSON codec for the created calendar event link: id is required, and a missing htmlLink decodes
 * as an empty optional.
 */
#include "model/ControlPlaneEventLink.h"

namespace kestrevale {

ControlPlaneEventLink JsonCodec<ControlPlaneEventLink>::decode(const QJsonValue &value,
                                                               const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return ControlPlaneEventLink{
        .htmlLink = reader.optional<QString>("htmlLink"),
        .id = reader.required<QString>("id"),
    };
}

QJsonValue JsonCodec<ControlPlaneEventLink>::encode(const ControlPlaneEventLink &value) {
    return JsonObjectWriter().put("htmlLink", value.htmlLink).put("id", value.id).object();
}

} // namespace kestrevale
