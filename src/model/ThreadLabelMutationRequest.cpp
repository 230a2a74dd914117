/*
 * Converts the thread-label request and its reply to and from JSON objects. The request carries
 * four fields. The reply carries ok and a whole ThreadSummary, read from the "thread" key as a
 * nested object.
 */
#include "model/ThreadLabelMutationRequest.h"

namespace kestrevale {

ThreadLabelMutationRequest JsonCodec<ThreadLabelMutationRequest>::decode(const QJsonValue &value,
                                                                         const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // Every request field is read with required and none with optional. The operation is read as a
    // ThreadLabelMutationOperation value rather than as plain text.
    return ThreadLabelMutationRequest{
        .labelID = reader.required<QString>("labelId"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .operation = reader.required<ThreadLabelMutationOperation>("operation"),
        .threadID = reader.required<QString>("threadId"),
    };
}

QJsonValue JsonCodec<ThreadLabelMutationRequest>::encode(const ThreadLabelMutationRequest &value) {
    return JsonObjectWriter()
        .put("labelId", value.labelID)
        .put("linkedAccountId", value.linkedAccountID)
        .put("operation", value.operation)
        .put("threadId", value.threadID)
        .object();
}

ThreadLabelMutationResponse JsonCodec<ThreadLabelMutationResponse>::decode(const QJsonValue &value,
                                                                           const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return ThreadLabelMutationResponse{
        .ok = reader.required<bool>("ok"),
        .thread = reader.required<ThreadSummary>("thread"),
    };
}

// Writes the same two keys decode reads, with the thread passed to put as a nested value.
QJsonValue
JsonCodec<ThreadLabelMutationResponse>::encode(const ThreadLabelMutationResponse &value) {
    return JsonObjectWriter().put("ok", value.ok).put("thread", value.thread).object();
}

} // namespace kestrevale
