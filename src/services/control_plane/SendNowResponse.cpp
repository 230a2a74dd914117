/*
 * JSON codecs for the send-now reply and its nested result. Both decoders require every key, and
 * the encoders write the same camel-case keys back.
 */
#include "services/control_plane/SendNowResponse.h"

namespace kestrevale {

SendNowResult JsonCodec<SendNowResult>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return SendNowResult{
        .id = reader.required<QString>("id"),
        .threadID = reader.required<QString>("threadId"),
    };
}

QJsonValue JsonCodec<SendNowResult>::encode(const SendNowResult &value) {
    return JsonObjectWriter().put("id", value.id).put("threadId", value.threadID).object();
}

SendNowResponse JsonCodec<SendNowResponse>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // The nested "result" object is decoded by SendNowResult's codec above, under the reader's
    // path.
    return SendNowResponse{
        .ok = reader.required<bool>("ok"),
        .result = reader.required<SendNowResult>("result"),
    };
}

QJsonValue JsonCodec<SendNowResponse>::encode(const SendNowResponse &value) {
    return JsonObjectWriter().put("ok", value.ok).put("result", value.result).object();
}

} // namespace kestrevale
