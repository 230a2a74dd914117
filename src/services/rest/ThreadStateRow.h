#pragma once

#include "model/MailEnumerations.h"

namespace kestrevale {

// One row of "thread_state": the signed-in user's own state of one thread.
struct ThreadStateRow {
    std::optional<bool> pinned;
    std::optional<QString> snoozedUntil;
    QString threadID;
    std::optional<TriageStatus> triageStatus;
};

template <> struct JsonCodec<ThreadStateRow> {
    static ThreadStateRow decode(const QJsonValue &value, const JsonPath &path);
};

} // namespace kestrevale
