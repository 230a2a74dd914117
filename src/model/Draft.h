#pragma once

#include "model/MailEnumerations.h"

namespace kestrevale {

// A reply, forward or new message being written. Recipients are plain address texts.
struct Draft {
    QString id;
    QString userID;
    QString linkedAccountID;
    std::optional<QString> threadID;
    DraftMode mode = DraftMode::compose;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString htmlBody;
    QString plainTextBody;
    std::optional<qint64> selectionStart;
    std::optional<qint64> selectionEnd;
    std::optional<QString> fromAlias;
    std::optional<QString> signatureID;
    std::optional<QString> scheduledFor;

    bool operator==(const Draft &) const = default;
};

size_t qHash(const Draft &value, size_t seed = 0);
KESTREVALE_JSON_CODEC(Draft)

} // namespace kestrevale
