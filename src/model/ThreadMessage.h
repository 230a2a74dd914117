#pragma once

#include "model/MessageAttachment.h"
#include "model/MessageParticipant.h"

namespace kestrevale {

// One message of a conversation, with its bodies.
struct ThreadMessage {
    QString id;
    QString providerMessageID;
    std::optional<QString> internetMessageID;
    std::optional<QString> inReplyToMessageID;
    QStringList referenceMessageIDs;
    QString linkedAccountID;
    QString threadID;
    QString subject;
    QString snippet;
    MessageParticipant from;
    QList<MessageParticipant> to;
    QList<MessageParticipant> cc;
    QList<MessageParticipant> bcc;
    // None when the sync stored the message without a time: it is read after every message
    // with one and shown without a time.
    std::optional<QString> sentAt;
    QString plainTextBody;
    QString htmlBody;
    QList<MessageAttachment> attachments;
    QStringList labelIDs;

    bool operator==(const ThreadMessage &) const = default;
};

size_t qHash(const ThreadMessage &value, size_t seed = 0);
KESTREVALE_JSON_CODEC(ThreadMessage)

} // namespace kestrevale
