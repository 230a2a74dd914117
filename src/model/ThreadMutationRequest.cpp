/*
 * Converts the thread-mutate request and its reply to and from JSON. Each decode reads exactly the
 * keys its encode writes, and every key is read as required.
 */
#include "model/ThreadMutationRequest.h"

namespace kestrevale {

// The operation goes through ThreadMutationOperation's own codec; the account and thread
// identifiers are plain text.
ThreadMutationRequest JsonCodec<ThreadMutationRequest>::decode(const QJsonValue &value,
                                                               const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return ThreadMutationRequest{
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .operation = reader.required<ThreadMutationOperation>("operation"),
        .threadID = reader.required<QString>("threadId"),
    };
}

QJsonValue JsonCodec<ThreadMutationRequest>::encode(const ThreadMutationRequest &value) {
    return JsonObjectWriter()
        .put("linkedAccountId", value.linkedAccountID)
        .put("operation", value.operation)
        .put("threadId", value.threadID)
        .object();
}

// The thread is read as required alongside ok, so a reply carrying ok without a thread summary is
// not accepted as this type.
ThreadMutationResponse JsonCodec<ThreadMutationResponse>::decode(const QJsonValue &value,
                                                                 const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return ThreadMutationResponse{
        .ok = reader.required<bool>("ok"),
        .thread = reader.required<ThreadSummary>("thread"),
    };
}

// Only the two fields go out; the reply has no qHash because it has no equality.
QJsonValue JsonCodec<ThreadMutationResponse>::encode(const ThreadMutationResponse &value) {
    return JsonObjectWriter().put("ok", value.ok).put("thread", value.thread).object();
}

} // namespace kestrevale
