#pragma once

#include "model/ThreadSummary.h"

namespace kestrevale {

// One row returned by the "search_threads" function. Unlike a "gmail_threads" row it names the
// thread by `threadID`, calls its labels "labels", and already carries the user's thread state.
struct SearchThreadsRPCRow {
    std::optional<QStringList> labels;
    QString linkedAccountID;
    qint64 messageCount = 0;
    std::optional<QList<MessageParticipant>> participants;
    std::optional<bool> pinned;
    QString providerThreadID;
    std::optional<QString> snippet;
    std::optional<QString> snoozedUntil;
    std::optional<QString> subject;
    QString threadID;
    std::optional<TriageStatus> triageStatus;
    std::optional<qint64> unreadCount;
    QString lastMessageAt;

    ThreadSummary threadSummary() const;
};

template <> struct JsonCodec<SearchThreadsRPCRow> {
    static SearchThreadsRPCRow decode(const QJsonValue &value, const JsonPath &path);
};

} // namespace kestrevale
