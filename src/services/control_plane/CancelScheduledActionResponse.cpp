/*
 * JSON codec for the schedule-cancel reply: one required boolean "ok", read and written under the
 * same key.
 */
#include "services/control_plane/CancelScheduledActionResponse.h"

namespace kestrevale {

CancelScheduledActionResponse
JsonCodec<CancelScheduledActionResponse>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return CancelScheduledActionResponse{.ok = reader.required<bool>("ok")};
}

QJsonValue
JsonCodec<CancelScheduledActionResponse>::encode(const CancelScheduledActionResponse &value) {
    return JsonObjectWriter().put("ok", value.ok).object();
}

} // namespace kestrevale
