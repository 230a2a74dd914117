#pragma once

#include "model/Draft.h"

namespace kestrevale {

// One row of "drafts" as the gateway sends it (keys already converted to camel case).
struct DraftRow {
    std::optional<QStringList> bcc;
    std::optional<QStringList> cc;
    std::optional<QString> fromAlias;
    std::optional<QString> htmlBody;
    QString id;
    QString linkedAccountID;
    DraftMode mode = DraftMode::compose;
    std::optional<QString> plainTextBody;
    std::optional<QString> scheduledFor;
    std::optional<qint64> selectionEnd;
    std::optional<qint64> selectionStart;
    std::optional<QString> signatureID;
    QString subject;
    std::optional<QString> threadID;
    std::optional<QStringList> toRecipients;
    QString userID;

    Draft draft() const;
};

template <> struct JsonCodec<DraftRow> {
    static DraftRow decode(const QJsonValue &value, const JsonPath &path);
};

} // namespace kestrevale
