/*
 * Hashes ThreadMessage and converts it to and from JSON. qHash feeds every field through
 * FieldHasher in declaration order, so equal messages (the struct's equality is defaulted over the
 * same fields) hash alike. decode reads one JSON object through JsonObjectReader. encode writes
 * the same keys back through JsonObjectWriter, so what encode produces is what decode expects.
 */
#include "model/ThreadMessage.h"

namespace kestrevale {

// All eighteen fields of the struct are added, so a field added to ThreadMessage belongs here too.
// Leaving one out would not break hashing, but messages differing only in that field would share a
// hash.
size_t qHash(const ThreadMessage &value, size_t seed) {
    return FieldHasher(seed)
        .add(value.id)
        .add(value.providerMessageID)
        .add(value.internetMessageID)
        .add(value.inReplyToMessageID)
        .add(value.referenceMessageIDs)
        .add(value.linkedAccountID)
        .add(value.threadID)
        .add(value.subject)
        .add(value.snippet)
        .add(value.from)
        .add(value.to)
        .add(value.cc)
        .add(value.bcc)
        .add(value.sentAt)
        .add(value.plainTextBody)
        .add(value.htmlBody)
        .add(value.attachments)
        .add(value.labelIDs)
        .result();
}

// Keys are camelCase with "Id" where the fields say "ID". Fields read as optional become
// std::nullopt when the key is absent. The two read as defaulted, referenceMessageIds and
// attachments, become empty lists when absent. All the others are read as required.
ThreadMessage JsonCodec<ThreadMessage>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return ThreadMessage{
        .id = reader.required<QString>("id"),
        .providerMessageID = reader.required<QString>("providerMessageId"),
        .internetMessageID = reader.optional<QString>("internetMessageId"),
        .inReplyToMessageID = reader.optional<QString>("inReplyToMessageId"),
        .referenceMessageIDs = reader.defaulted<QStringList>("referenceMessageIds", {}),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .threadID = reader.required<QString>("threadId"),
        .subject = reader.required<QString>("subject"),
        .snippet = reader.required<QString>("snippet"),
        .from = reader.required<MessageParticipant>("from"),
        .to = reader.required<QList<MessageParticipant>>("to"),
        .cc = reader.required<QList<MessageParticipant>>("cc"),
        .bcc = reader.required<QList<MessageParticipant>>("bcc"),
        .sentAt = reader.optional<QString>("sentAt"),
        .plainTextBody = reader.required<QString>("plainTextBody"),
        .htmlBody = reader.required<QString>("htmlBody"),
        .attachments = reader.defaulted<QList<MessageAttachment>>("attachments", {}),
        .labelIDs = reader.required<QStringList>("labelIds"),
    };
}

// Writes all eighteen keys that decode reads, including the optional and defaulted ones, under the
// same spellings.
QJsonValue JsonCodec<ThreadMessage>::encode(const ThreadMessage &value) {
    return JsonObjectWriter()
        .put("id", value.id)
        .put("providerMessageId", value.providerMessageID)
        .put("internetMessageId", value.internetMessageID)
        .put("inReplyToMessageId", value.inReplyToMessageID)
        .put("referenceMessageIds", value.referenceMessageIDs)
        .put("linkedAccountId", value.linkedAccountID)
        .put("threadId", value.threadID)
        .put("subject", value.subject)
        .put("snippet", value.snippet)
        .put("from", value.from)
        .put("to", value.to)
        .put("cc", value.cc)
        .put("bcc", value.bcc)
        .put("sentAt", value.sentAt)
        .put("plainTextBody", value.plainTextBody)
        .put("htmlBody", value.htmlBody)
        .put("attachments", value.attachments)
        .put("labelIds", value.labelIDs)
        .object();
}

} // namespace kestrevale
