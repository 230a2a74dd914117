#pragma once

#include "model/ThreadSummary.h"

#include <QList>

namespace kestrevale::testing {

// An inbox thread with one sender, read, at a fixed time.
inline ThreadSummary inboxThread(const QString &id, const QString &subject = {}) {
    ThreadSummary thread;
    thread.id = id;
    thread.linkedAccountID = QStringLiteral("account-1");
    thread.providerThreadID = QStringLiteral("provider-") + id;
    thread.subject = subject.isEmpty() ? QStringLiteral("Subject ") + id : subject;
    thread.snippet = QStringLiteral("Snippet of ") + id;
    thread.participants = {
        MessageParticipant{QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com")}};
    thread.messageCount = 1;
    thread.lastMessageAt = QStringLiteral("2026-03-23T09:15:00Z");
    thread.labels = {QStringLiteral("INBOX")};
    return thread;
}

// `count` inbox threads "t0", "t1", ..., newest first.
inline QList<ThreadSummary> inboxThreads(int count) {
    QList<ThreadSummary> threads;
    threads.reserve(count);
    for (int index = 0; index < count; ++index) {
        ThreadSummary thread = inboxThread(QStringLiteral("t%1").arg(index));
        // Newest first, so the model's list order keeps these in the order given.
        thread.lastMessageAt = QDateTime(QDate(2026, 3, 23), QTime(12, 0), Qt::UTC)
                                   .addSecs(-60 * qint64(index))
                                   .toString(Qt::ISODate);
        threads.append(thread);
    }
    return threads;
}

} // namespace kestrevale::testing
