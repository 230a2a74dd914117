/*
 * Decodes a camel-case drafts row from JSON and converts it into the Draft model, giving absent
 * recipient lists and bodies empty values.
 */
#include "services/rest/DraftRow.h"

namespace kestrevale {

// The row's toRecipients becomes the Draft's to. The three recipient lists and both bodies fall
// back to empty when the row lacks them. Thread, alias, signature, schedule and selection pass
// through exactly as they were read.
Draft DraftRow::draft() const {
    return Draft{
        .id = id,
        .userID = userID,
        .linkedAccountID = linkedAccountID,
        .threadID = threadID,
        .mode = mode,
        .to = toRecipients.value_or(QStringList()),
        .cc = cc.value_or(QStringList()),
        .bcc = bcc.value_or(QStringList()),
        .subject = subject,
        .htmlBody = htmlBody.value_or(QString()),
        .plainTextBody = plainTextBody.value_or(QString()),
        .selectionStart = selectionStart,
        .selectionEnd = selectionEnd,
        .fromAlias = fromAlias,
        .signatureID = signatureID,
        .scheduledFor = scheduledFor,
    };
}

// Only id, linkedAccountId, mode, subject and userId go through required; every other key goes
// through optional. Designated initializers must follow the struct's declaration order, which is
// alphabetical, so a new field goes in at its alphabetical place here too.
DraftRow JsonCodec<DraftRow>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return DraftRow{
        .bcc = reader.optional<QStringList>("bcc"),
        .cc = reader.optional<QStringList>("cc"),
        .fromAlias = reader.optional<QString>("fromAlias"),
        .htmlBody = reader.optional<QString>("htmlBody"),
        .id = reader.required<QString>("id"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .mode = reader.required<DraftMode>("mode"),
        .plainTextBody = reader.optional<QString>("plainTextBody"),
        .scheduledFor = reader.optional<QString>("scheduledFor"),
        .selectionEnd = reader.optional<qint64>("selectionEnd"),
        .selectionStart = reader.optional<qint64>("selectionStart"),
        .signatureID = reader.optional<QString>("signatureId"),
        .subject = reader.required<QString>("subject"),
        .threadID = reader.optional<QString>("threadId"),
        .toRecipients = reader.optional<QStringList>("toRecipients"),
        .userID = reader.required<QString>("userId"),
    };
}

} // namespace kestrevale
