/*
 * Hashes ThreadSummary and converts it to and from JSON. qHash adds every field in declaration
 * order, which keeps it consistent with the defaulted equality. decode and encode share one key
 * list, spelled camelCase with "Id" for the fields' "ID". Times stay as the text received; they
 * are not parsed into dates here.
 */
#include "model/ThreadSummary.h"

namespace kestrevale {

// All thirteen fields are added, the counts, triage status and pin flag included. Two summaries
// differing only in unreadCount therefore hash apart, as their equality also sets them apart.
size_t qHash(const ThreadSummary &value, size_t seed) {
    return FieldHasher(seed)
        .add(value.id)
        .add(value.linkedAccountID)
        .add(value.providerThreadID)
        .add(value.subject)
        .add(value.snippet)
        .add(value.participants)
        .add(value.unreadCount)
        .add(value.messageCount)
        .add(value.lastMessageAt)
        .add(value.labels)
        .add(value.triageStatus)
        .add(value.snoozedUntil)
        .add(value.pinned)
        .result();
}

// Only snoozedUntil is read as optional, giving std::nullopt when absent. Every other key,
// lastMessageAt and the two counts included, is read as required. The counts are read as qint64
// and the status through TriageStatus's codec.
ThreadSummary JsonCodec<ThreadSummary>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return ThreadSummary{
        .id = reader.required<QString>("id"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .providerThreadID = reader.required<QString>("providerThreadId"),
        .subject = reader.required<QString>("subject"),
        .snippet = reader.required<QString>("snippet"),
        .participants = reader.required<QList<MessageParticipant>>("participants"),
        .unreadCount = reader.required<qint64>("unreadCount"),
        .messageCount = reader.required<qint64>("messageCount"),
        .lastMessageAt = reader.required<QString>("lastMessageAt"),
        .labels = reader.required<QStringList>("labels"),
        .triageStatus = reader.required<TriageStatus>("triageStatus"),
        .snoozedUntil = reader.optional<QString>("snoozedUntil"),
        .pinned = reader.required<bool>("pinned"),
    };
}

// Writes the thirteen keys decode reads, in the same order and spelling, so a summary written here
// can be read back by decode.
QJsonValue JsonCodec<ThreadSummary>::encode(const ThreadSummary &value) {
    return JsonObjectWriter()
        .put("id", value.id)
        .put("linkedAccountId", value.linkedAccountID)
        .put("providerThreadId", value.providerThreadID)
        .put("subject", value.subject)
        .put("snippet", value.snippet)
        .put("participants", value.participants)
        .put("unreadCount", value.unreadCount)
        .put("messageCount", value.messageCount)
        .put("lastMessageAt", value.lastMessageAt)
        .put("labels", value.labels)
        .put("triageStatus", value.triageStatus)
        .put("snoozedUntil", value.snoozedUntil)
        .put("pinned", value.pinned)
        .object();
}

} // namespace kestrevale
