/*
 * JSON codec for the schedule-cancel body: actionType and linkedAccountId are required, while
 * draftId and threadId may be absent, so a cancel can name a draft, a thread, both or neither.
 */
#include "model/CancelScheduledActionRequest.h"

namespace kestrevale {

CancelScheduledActionRequest
JsonCodec<CancelScheduledActionRequest>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return CancelScheduledActionRequest{
        .actionType = reader.required<ScheduledActionType>("actionType"),
        .draftID = reader.optional<QString>("draftId"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .threadID = reader.optional<QString>("threadId"),
    };
}

// Writes the same four keys, in the same order, that decode reads.
QJsonValue
JsonCodec<CancelScheduledActionRequest>::encode(const CancelScheduledActionRequest &value) {
    return JsonObjectWriter()
        .put("actionType", value.actionType)
        .put("draftId", value.draftID)
        .put("linkedAccountId", value.linkedAccountID)
        .put("threadId", value.threadID)
        .object();
}

} // namespace kestrevale
