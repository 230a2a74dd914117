#pragma once

#include "model/ThreadMessage.h"

namespace kestrevale {

// One row of "gmail_messages" as the gateway sends it (keys already converted to camel case).
struct GmailMessageRow {
    std::optional<QList<MessageAttachment>> attachmentMetadata;
    std::optional<QList<MessageParticipant>> bccParticipants;
    std::optional<QList<MessageParticipant>> ccParticipants;
    std::optional<MessageParticipant> fromParticipant;
    std::optional<QString> htmlBody;
    QString id;
    std::optional<QString> inReplyToMessageID;
    std::optional<QString> internetMessageID;
    std::optional<QStringList> labelIDs;
    QString linkedAccountID;
    std::optional<QString> plainTextBody;
    QString providerMessageID;
    std::optional<QStringList> referenceMessageIDs;
    std::optional<QString> sentAt;
    std::optional<QString> snippet;
    QString subject;
    QString threadID;
    std::optional<QList<MessageParticipant>> toParticipants;

    // Stands in for the sender of a message the sync stored without one, so that every message
    // still has an address to show and to reply to. The ".invalid" domain can never deliver.
    static QString unknownSenderAddress();

    ThreadMessage threadMessage() const;
};

template <> struct JsonCodec<GmailMessageRow> {
    static GmailMessageRow decode(const QJsonValue &value, const JsonPath &path);
};

} // namespace kestrevale
