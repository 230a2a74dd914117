/*
 * Decodes one row of the search_threads reply from its camelCase keys and turns it into the app's
 * ThreadSummary, giving every field the row left absent a fixed default.
 */
#include "services/rest/SearchThreadsRPCRow.h"

namespace kestrevale {

// Absent values become a subject of "(no subject)", an empty snippet, empty participants and
// labels, an unread count of 0, triage status pending and not pinned; snoozedUntil passes through
// as it came, and threadID becomes the summary's id.
ThreadSummary SearchThreadsRPCRow::threadSummary() const {
    return ThreadSummary{
        .id = threadID,
        .linkedAccountID = linkedAccountID,
        .providerThreadID = providerThreadID,
        .subject = subject.value_or(QStringLiteral("(no subject)")),
        .snippet = snippet.value_or(QString()),
        .participants = participants.value_or(QList<MessageParticipant>()),
        .unreadCount = unreadCount.value_or(0),
        .messageCount = messageCount,
        .lastMessageAt = lastMessageAt,
        .labels = labels.value_or(QStringList()),
        .triageStatus = triageStatus.value_or(TriageStatus::pending),
        .snoozedUntil = snoozedUntil,
        .pinned = pinned.value_or(false),
    };
}

SearchThreadsRPCRow JsonCodec<SearchThreadsRPCRow>::decode(const QJsonValue &value,
                                                           const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // threadId, linkedAccountId, providerThreadId, messageCount and lastMessageAt are required and
    // the rest are optional; the designated initialisers follow the struct's member order, as C++
    // demands, so a reordered field must be moved here too.
    return SearchThreadsRPCRow{
        .labels = reader.optional<QStringList>("labels"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .messageCount = reader.required<qint64>("messageCount"),
        .participants = reader.optional<QList<MessageParticipant>>("participants"),
        .pinned = reader.optional<bool>("pinned"),
        .providerThreadID = reader.required<QString>("providerThreadId"),
        .snippet = reader.optional<QString>("snippet"),
        .snoozedUntil = reader.optional<QString>("snoozedUntil"),
        .subject = reader.optional<QString>("subject"),
        .threadID = reader.required<QString>("threadId"),
        .triageStatus = reader.optional<TriageStatus>("triageStatus"),
        .unreadCount = reader.optional<qint64>("unreadCount"),
        .lastMessageAt = reader.required<QString>("lastMessageAt"),
    };
}

} // namespace kestrevale
