#pragma once

#include "model/Draft.h"

namespace kestrevale {

// The row a draft save upserts into "drafts". Keys are the column names; optionals without a
// value are left out, never sent as null. The selection range stays on this machine.
struct DraftWriteRow {
    QStringList bcc;
    QStringList cc;
    std::optional<QString> fromAlias;
    QString htmlBody;
    QString id;
    QString linkedAccountID;
    DraftMode mode = DraftMode::compose;
    QString plainTextBody;
    std::optional<QString> scheduledFor;
    std::optional<QString> signatureID;
    QString subject;
    std::optional<QString> threadID;
    QStringList toRecipients;
    QString userID;

    // `userID` is the signed-in user's identifier; the draft's own owner is not trusted for the
    // write, since the backend only lets users write their own rows.
    DraftWriteRow(const Draft &draft, const QString &userID);
};

template <> struct JsonCodec<DraftWriteRow> {
    static QJsonValue encode(const DraftWriteRow &value);
};

} // namespace kestrevale
