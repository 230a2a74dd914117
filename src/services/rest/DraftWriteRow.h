#pragma once

#include "model/Draft.h"

namespace kestrevale {

// The row a draft save upserts into "drafts". Keys are the column names; optionals without a
// value are left out, never sent as null (the write resets them through columns()). The selection
// range stays on this machine.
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

    // Every column the row stands for, present in the object or not. A save names them all so
    // that a field the draft no longer has (an alias, a schedule, a signature, a thread) is
    // cleared on the backend rather than kept from an earlier save.
    static QStringList columns();
};

template <> struct JsonCodec<DraftWriteRow> {
    static QJsonValue encode(const DraftWriteRow &value);
};

} // namespace kestrevale
