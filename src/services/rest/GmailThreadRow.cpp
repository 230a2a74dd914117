/*
 * Decodes a camel-case gmail_threads row and builds the thread-list entry for it, folding in the
 * user's per-thread state row when one is passed.
 */
#include "services/rest/GmailThreadRow.h"

#include "services/rest/ThreadStateRow.h"

namespace kestrevale {

// With a null state, the thread reads as pending, not snoozed and not pinned. With a state, an
// absent triage status or pinned flag falls back the same way, and snoozedUntil is taken as the
// state holds it.
ThreadSummary GmailThreadRow::threadSummary(const ThreadStateRow *state) const {
    return ThreadSummary{
        .id = id,
        .linkedAccountID = linkedAccountID,
        .providerThreadID = providerThreadID,
        .subject = subject,
        .snippet = snippet.value_or(QString()),
        .participants = participants.value_or(QList<MessageParticipant>()),
        .unreadCount = unreadCount,
        .messageCount = messageCount,
        .lastMessageAt = lastMessageAt,
        .labels = labelIDs.value_or(QStringList()),
        .triageStatus =
            state ? state->triageStatus.value_or(TriageStatus::pending) : TriageStatus::pending,
        .snoozedUntil = state ? state->snoozedUntil : std::nullopt,
        .pinned = state ? state->pinned.value_or(false) : false,
    };
}

// Every key except labelIds, participants and snippet goes through required, including both
// counts. So the struct's zero defaults for the counts are not what fills them here.
GmailThreadRow JsonCodec<GmailThreadRow>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return GmailThreadRow{
        .id = reader.required<QString>("id"),
        .labelIDs = reader.optional<QStringList>("labelIds"),
        .lastMessageAt = reader.required<QString>("lastMessageAt"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .messageCount = reader.required<qint64>("messageCount"),
        .participants = reader.optional<QList<MessageParticipant>>("participants"),
        .providerThreadID = reader.required<QString>("providerThreadId"),
        .snippet = reader.optional<QString>("snippet"),
        .subject = reader.required<QString>("subject"),
        .unreadCount = reader.required<qint64>("unreadCount"),
    };
}

} // namespace kestrevale
