#pragma once

#include "model/MailEnumerations.h"
#include "model/MessageParticipant.h"

namespace kestrevale {

// One conversation as a list shows it. Times are ISO-8601 text, kept as received.
struct ThreadSummary {
    QString id;
    QString linkedAccountID;
    QString providerThreadID;
    QString subject;
    QString snippet;
    QList<MessageParticipant> participants;
    qint64 unreadCount = 0;
    qint64 messageCount = 0;
    QString lastMessageAt;
    // Gmail label identifiers: system ones ("INBOX", "STARRED", ...) and user label ids.
    QStringList labels;
    TriageStatus triageStatus = TriageStatus::pending;
    std::optional<QString> snoozedUntil;
    bool pinned = false;

    bool operator==(const ThreadSummary &) const = default;
};

size_t qHash(const ThreadSummary &value, size_t seed = 0);
KESTREVALE_JSON_CODEC(ThreadSummary)

} // namespace kestrevale
