/*
 * Converts the schedule request and its reply to and from JSON objects, one codec per struct. Each
 * decode wraps the value in a JsonObjectReader and fills the struct field by field. Each encode
 * chains put calls on a JsonObjectWriter, using the same key texts decode reads.
 */
#include "model/ScheduleActionRequest.h"

namespace kestrevale {

// Fields declared std::optional are read with optional and all others with required. Decode does
// not check that draftID or threadID fits the chosen actionType.
ScheduleActionRequest JsonCodec<ScheduleActionRequest>::decode(const QJsonValue &value,
                                                               const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // C++20 designated initializers must follow the struct's declaration order, so reordering the
    // header's fields without reordering these lines will not compile.
    return ScheduleActionRequest{
        .actionType = reader.required<ScheduledActionType>("actionType"),
        .draftID = reader.optional<QString>("draftId"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .previewOnly = reader.required<bool>("previewOnly"),
        .scheduleInput = reader.required<QString>("scheduleInput"),
        .threadID = reader.optional<QString>("threadId"),
        .timezone = reader.required<QString>("timezone"),
    };
}

// JSON keys end in "Id" where the fields end in "ID"; for example, draftID is written as
// "draftId".
QJsonValue JsonCodec<ScheduleActionRequest>::encode(const ScheduleActionRequest &value) {
    return JsonObjectWriter()
        .put("actionType", value.actionType)
        .put("draftId", value.draftID)
        .put("linkedAccountId", value.linkedAccountID)
        .put("previewOnly", value.previewOnly)
        .put("scheduleInput", value.scheduleInput)
        .put("threadId", value.threadID)
        .put("timezone", value.timezone)
        .object();
}

ScheduleActionResponse JsonCodec<ScheduleActionResponse>::decode(const QJsonValue &value,
                                                                 const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // executeAt is kept as plain text here and is not parsed into a time.
    return ScheduleActionResponse{
        .ok = reader.required<bool>("ok"),
        .executeAt = reader.required<QString>("executeAt"),
        .previewOnly = reader.required<bool>("previewOnly"),
        .scheduledActionID = reader.optional<QString>("scheduledActionId"),
        .triggerRunID = reader.optional<QString>("triggerRunId"),
    };
}

QJsonValue JsonCodec<ScheduleActionResponse>::encode(const ScheduleActionResponse &value) {
    return JsonObjectWriter()
        .put("ok", value.ok)
        .put("executeAt", value.executeAt)
        .put("previewOnly", value.previewOnly)
        .put("scheduledActionId", value.scheduledActionID)
        .put("triggerRunId", value.triggerRunID)
        .object();
}

} // namespace kestrevale
