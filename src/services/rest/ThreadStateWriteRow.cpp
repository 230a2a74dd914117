/*
 * Builds the write side of a thread_state row. columns() names the same five snake_case keys that
 * encode() puts into the object, so a key renamed in one must be renamed in the other.
 */
#include "services/rest/ThreadStateWriteRow.h"

namespace kestrevale {

QStringList ThreadStateWriteRow::columns() {
    return {QStringLiteral("pinned"), QStringLiteral("snoozed_until"), QStringLiteral("thread_id"),
            QStringLiteral("triage_status"), QStringLiteral("user_id")};
}

QJsonValue JsonCodec<ThreadStateWriteRow>::encode(const ThreadStateWriteRow &value) {
    return JsonObjectWriter()
        .put("pinned", value.pinned)
        .put("snoozed_until", value.snoozedUntil)
        .put("thread_id", value.threadID)
        .put("triage_status", value.triageStatus)
        .put("user_id", value.userID)
        .object();
}

} // namespace kestrevale
