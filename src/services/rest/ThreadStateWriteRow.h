#pragma once

#include "model/MailEnumerations.h"

namespace kestrevale {

// The row the app model upserts into "thread_state" (one row per thread and user). Keys are the
// column names; an absent snooze time is left out of the object, never sent as null.
struct ThreadStateWriteRow {
    bool pinned = false;
    std::optional<QString> snoozedUntil;
    QString threadID;
    TriageStatus triageStatus = TriageStatus::pending;
    QString userID;

    // Every column the row stands for, present in the object or not. The write names them all so
    // that a column left out (no snooze time) is reset on the backend rather than kept from an
    // earlier write.
    static QStringList columns();
};

template <> struct JsonCodec<ThreadStateWriteRow> {
    static QJsonValue encode(const ThreadStateWriteRow &value);
};

} // namespace kestrevale
