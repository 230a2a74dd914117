/*
 * Hashes a Draft and maps it to and from a JSON object; the hash, decode and encode each walk all
 * sixteen fields in declaration order, so a field added to Draft belongs in all three.
 */
#include "model/Draft.h"

namespace kestrevale {

// Covers every member the defaulted operator== compares, so two drafts that compare equal get the
// same hash.
size_t qHash(const Draft &value, size_t seed) {
    return FieldHasher(seed)
        .add(value.id)
        .add(value.userID)
        .add(value.linkedAccountID)
        .add(value.threadID)
        .add(value.mode)
        .add(value.to)
        .add(value.cc)
        .add(value.bcc)
        .add(value.subject)
        .add(value.htmlBody)
        .add(value.plainTextBody)
        .add(value.selectionStart)
        .add(value.selectionEnd)
        .add(value.fromAlias)
        .add(value.signatureID)
        .add(value.scheduledFor)
        .result();
}

// The keys spell "Id" where the members spell "ID". When the path asks for snake_case decoding,
// the reader also finds "user_id" for "userId" and prefers it when both are present; "to", "cc"
// and "bcc" have no capital letter and are found only as written.
Draft JsonCodec<Draft>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return Draft{
        .id = reader.required<QString>("id"),
        .userID = reader.required<QString>("userId"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .threadID = reader.optional<QString>("threadId"),
        .mode = reader.required<DraftMode>("mode"),
        .to = reader.required<QStringList>("to"),
        .cc = reader.required<QStringList>("cc"),
        .bcc = reader.required<QStringList>("bcc"),
        .subject = reader.required<QString>("subject"),
        .htmlBody = reader.required<QString>("htmlBody"),
        .plainTextBody = reader.required<QString>("plainTextBody"),
        .selectionStart = reader.optional<qint64>("selectionStart"),
        .selectionEnd = reader.optional<qint64>("selectionEnd"),
        .fromAlias = reader.optional<QString>("fromAlias"),
        .signatureID = reader.optional<QString>("signatureId"),
        .scheduledFor = reader.optional<QString>("scheduledFor"),
    };
}

// Writes the camel-case spellings that decode reads as written, not the snake_case ones.
QJsonValue JsonCodec<Draft>::encode(const Draft &value) {
    return JsonObjectWriter()
        .put("id", value.id)
        .put("userId", value.userID)
        .put("linkedAccountId", value.linkedAccountID)
        .put("threadId", value.threadID)
        .put("mode", value.mode)
        .put("to", value.to)
        .put("cc", value.cc)
        .put("bcc", value.bcc)
        .put("subject", value.subject)
        .put("htmlBody", value.htmlBody)
        .put("plainTextBody", value.plainTextBody)
        .put("selectionStart", value.selectionStart)
        .put("selectionEnd", value.selectionEnd)
        .put("fromAlias", value.fromAlias)
        .put("signatureId", value.signatureID)
        .put("scheduledFor", value.scheduledFor)
        .object();
}

} // namespace kestrevale
