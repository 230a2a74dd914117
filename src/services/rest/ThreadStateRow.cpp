/*
 * Decodes one thread_state row from a JSON object read at `path`. Only threadId is required;
 * pinned, snoozedUntil and triageStatus each stay empty when their key is missing.
 */
#include "services/rest/ThreadStateRow.h"

namespace kestrevale {

ThreadStateRow JsonCodec<ThreadStateRow>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return ThreadStateRow{
        .pinned = reader.optional<bool>("pinned"),
        .snoozedUntil = reader.optional<QString>("snoozedUntil"),
        .threadID = reader.required<QString>("threadId"),
        .triageStatus = reader.optional<TriageStatus>("triageStatus"),
    };
}

} // namespace kestrevale
