/*
 * Decodes a camel-case gmail_messages row and turns it into a ThreadMessage. Absent lists, bodies
 * and snippet get empty values, and an absent sender gets a placeholder address.
 */
#include "services/rest/GmailMessageRow.h"

namespace kestrevale {

QString GmailMessageRow::unknownSenderAddress() {
    return QStringLiteral("unknown-sender@kestrevale.invalid");
}

ThreadMessage GmailMessageRow::threadMessage() const {
    using Participants = QList<MessageParticipant>;
    // The internet message ID, in-reply-to ID and sentAt pass through as read. The reference IDs,
    // participant lists, bodies, snippet, attachments and labels default to empty. A row whose
    // fromParticipant key is absent gets a MessageParticipant whose only set field is email, the
    // unknown-sender address; its other fields keep their defaults. attachmentMetadata is renamed
    // to attachments on the way.
    return ThreadMessage{
        .id = id,
        .providerMessageID = providerMessageID,
        .internetMessageID = internetMessageID,
        .inReplyToMessageID = inReplyToMessageID,
        .referenceMessageIDs = referenceMessageIDs.value_or(QStringList()),
        .linkedAccountID = linkedAccountID,
        .threadID = threadID,
        .subject = subject,
        .snippet = snippet.value_or(QString()),
        .from = fromParticipant.value_or(MessageParticipant{.email = unknownSenderAddress()}),
        .to = toParticipants.value_or(Participants()),
        .cc = ccParticipants.value_or(Participants()),
        .bcc = bccParticipants.value_or(Participants()),
        .sentAt = sentAt,
        .plainTextBody = plainTextBody.value_or(QString()),
        .htmlBody = htmlBody.value_or(QString()),
        .attachments = attachmentMetadata.value_or(QList<MessageAttachment>()),
        .labelIDs = labelIDs.value_or(QStringList()),
    };
}

// Five keys go through required: id, linkedAccountId, providerMessageId, subject and threadId. The
// rest, sentAt included, go through optional. The initializers follow the fields' alphabetical
// declaration order, as designated initializers must, and a new field has to keep that order.
GmailMessageRow JsonCodec<GmailMessageRow>::decode(const QJsonValue &value, const JsonPath &path) {
    using Participants = QList<MessageParticipant>;
    const JsonObjectReader reader(value, path);
    return GmailMessageRow{
        .attachmentMetadata = reader.optional<QList<MessageAttachment>>("attachmentMetadata"),
        .bccParticipants = reader.optional<Participants>("bccParticipants"),
        .ccParticipants = reader.optional<Participants>("ccParticipants"),
        .fromParticipant = reader.optional<MessageParticipant>("fromParticipant"),
        .htmlBody = reader.optional<QString>("htmlBody"),
        .id = reader.required<QString>("id"),
        .inReplyToMessageID = reader.optional<QString>("inReplyToMessageId"),
        .internetMessageID = reader.optional<QString>("internetMessageId"),
        .labelIDs = reader.optional<QStringList>("labelIds"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .plainTextBody = reader.optional<QString>("plainTextBody"),
        .providerMessageID = reader.required<QString>("providerMessageId"),
        .referenceMessageIDs = reader.optional<QStringList>("referenceMessageIds"),
        .sentAt = reader.optional<QString>("sentAt"),
        .snippet = reader.optional<QString>("snippet"),
        .subject = reader.required<QString>("subject"),
        .threadID = reader.required<QString>("threadId"),
        .toParticipants = reader.optional<Participants>("toParticipants"),
    };
}

} // namespace kestrevale
