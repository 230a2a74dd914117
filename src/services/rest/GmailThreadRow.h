#pragma once

#include "model/ThreadSummary.h"

namespace kestrevale {

struct ThreadStateRow;

// One row of "gmail_threads" as the gateway sends it (keys already converted to camel case).
struct GmailThreadRow {
    QString id;
    std::optional<QStringList> labelIDs;
    QString lastMessageAt;
    QString linkedAccountID;
    qint64 messageCount = 0;
    std::optional<QList<MessageParticipant>> participants;
    QString providerThreadID;
    std::optional<QString> snippet;
    QString subject;
    qint64 unreadCount = 0;

    // The list entry of this thread, merged with the user's own state of it when there is one.
    ThreadSummary threadSummary(const ThreadStateRow *state) const;
};

template <> struct JsonCodec<GmailThreadRow> {
    static GmailThreadRow decode(const QJsonValue &value, const JsonPath &path);
};

} // namespace kestrevale
