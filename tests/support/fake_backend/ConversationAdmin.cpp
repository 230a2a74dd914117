/*
 * Adds admin endpoints to a fake HTTP server so a test can act on the fake REST gateway as a mail
 * sync would. Through them a test can change the gmail messages, threads and thread_state tables,
 * make reads of one conversation fail or slow down, ping the user's mailbox channel on the fake
 * realtime server, and read back how many message rows each conversation was served. A read hook
 * and the failure predicate share one ConversationReads record through shared pointers, which GET
 * /conversations reports. Handlers hold the gateway and the realtime server by reference, so both
 * must outlive the admin server's handlers.
 */
#include "support/fake_backend/ConversationAdmin.h"

#include "support/BackendRowFixtures.h"
#include "support/FakeAuthServer.h"
#include "support/FakeHttpServer.h"
#include "support/FakeRealtimeServer.h"
#include "support/FakeRestGateway.h"

#include <QDateTime>
#include <QJsonArray>

#include <memory>

namespace kestrevale::testing {

namespace {

const QString messagesTable = QStringLiteral("gmail_messages");
const QString threadsTable = QStringLiteral("gmail_threads");

QString queryItem(const FakeHttpRequest &request, const QString &name) {
    // The first item with that name wins; an absent item gives an empty string.
    for (const auto &[key, value] : request.queryItems) {
        if (key == name)
            return value;
    }
    return {};
}

// The thread a read of one conversation asks for ("thread_id=eq.t1"); empty for other reads.
QString threadOf(const FakeHttpRequest &request) {
    const QString filter = queryItem(request, QStringLiteral("thread_id"));
    // Only equality filters name a thread: "eq.t1" gives "t1", while "in.(t1,t2)" or no filter
    // gives an empty string.
    return filter.startsWith(u"eq.") ? filter.mid(3) : QString();
}

// page is a full read of a conversation, ids is a full read narrowed by message id, and keys is
// any read with a narrower select.
enum class ReadKind { page, keys, ids };

ReadKind kindOf(const FakeHttpRequest &request) {
    // A read with no select parameter at all also counts as keys, since an empty string is not
    // "*".
    if (queryItem(request, QStringLiteral("select")) != u"*")
        return ReadKind::keys;
    return queryItem(request, QStringLiteral("id")).isEmpty() ? ReadKind::page : ReadKind::ids;
}

struct ConversationReads {
    QHash<QString, qint64> messagesServed;
    QHash<QString, qint64> keysServed;
    QStringList reads;
};

// The thread's count and last message follow its messages, as the sync keeps them.
void keepThreadInLine(FakeRestGateway &gateway, const QString &threadID) {
    // Counts every message of the thread, timed or not, but only a sent_at that parses can become
    // the last.
    qint64 count = 0;
    QDateTime last;
    QString lastText;
    for (const QJsonObject &row : gateway.rows(messagesTable)) {
        if (row.value(QStringLiteral("thread_id")).toString() != threadID)
            continue;
        ++count;
        const QString sent = row.value(QStringLiteral("sent_at")).toString();
        const QDateTime time = QDateTime::fromString(sent, Qt::ISODate);
        if (time.isValid() && (!last.isValid() || time > last)) {
            last = time;
            // The original text is stored rather than a reformatted time, so the thread carries
            // exactly what its message had.
            lastText = sent;
        }
    }
    QList<QJsonObject> threads = gateway.rows(threadsTable);
    for (QJsonObject &thread : threads) {
        if (thread.value(QStringLiteral("id")).toString() != threadID)
            continue;
        thread.insert(QStringLiteral("message_count"), count);
        // A thread whose messages have no usable time keeps its previous last_message_at.
        if (!lastText.isEmpty())
            thread.insert(QStringLiteral("last_message_at"), lastText);
    }
    // Threads are written back whole; a thread ID that matches no row changes nothing.
    gateway.setRows(threadsTable, threads);
}

// The time of the thread's oldest message; none when it has no message with a time.
std::optional<QDateTime> oldestTime(const FakeRestGateway &gateway, const QString &threadID) {
    std::optional<QDateTime> oldest;
    for (const QJsonObject &row : gateway.rows(messagesTable)) {
        if (row.value(QStringLiteral("thread_id")).toString() != threadID)
            continue;
        const QDateTime time =
            QDateTime::fromString(row.value(QStringLiteral("sent_at")).toString(), Qt::ISODate);
        // Untimed messages are skipped, so a thread that has only untimed messages has no oldest
        // time.
        if (time.isValid() && (!oldest || time < *oldest))
            oldest = time;
    }
    return oldest;
}

FakeHttpReply done() {
    return FakeHttpReply::json(200, R"({"ok":true})");
}

// A 400 reply with the reason under "error".
FakeHttpReply refused(const QString &why) {
    return FakeHttpReply::json(400, QJsonObject{{QStringLiteral("error"), why}});
}

} // namespace

void addConversationAdmin(FakeHttpServer &admin, FakeRestGateway &gateway,
                          FakeRealtimeServer &realtime) {
    const auto reads = std::make_shared<ConversationReads>();
    // Each answered read of one conversation adds its row count to that thread's total for its
    // kind and logs "<thread> page", "ids" or "keys", in order. Reads that name no thread are left
    // out.
    gateway.afterEachRead(messagesTable, [reads](const FakeHttpRequest &request, qsizetype rows) {
        const QString thread = threadOf(request);
        if (thread.isEmpty())
            return;
        switch (kindOf(request)) {
        case ReadKind::page:
            reads->messagesServed[thread] += rows;
            reads->reads.append(thread + QStringLiteral(" page"));
            break;
        case ReadKind::ids:
            reads->messagesServed[thread] += rows;
            reads->reads.append(thread + QStringLiteral(" ids"));
            break;
        case ReadKind::keys:
            reads->keysServed[thread] += rows;
            reads->reads.append(thread + QStringLiteral(" keys"));
            break;
        }
    });
    // Counted by the reads that were answered; a failed page is listed as such. The pages to
    // let through first are counted down here.
    const auto passFirst = std::make_shared<int>(0);
    // Decides, for each read, whether the gateway fails it. Only page reads of one conversation
    // qualify, and while passFirst is above zero each one passes and lowers it. With after=2, the
    // first two page reads are served and the third is logged as "t1 page failed".
    const auto failed = [reads, passFirst](const FakeHttpRequest &request) {
        const QString thread = threadOf(request);
        if (thread.isEmpty() || kindOf(request) != ReadKind::page)
            return false;
        if (*passFirst > 0) {
            --*passFirst;
            return false;
        }
        reads->reads.append(thread + QStringLiteral(" page failed"));
        return true;
    };

    admin.on("POST", QStringLiteral("/messages/remove"),
             [&gateway](const FakeHttpRequest &request) {
                 // Removes every row with that ID; the thread is taken from the last row removed.
                 const QString id = queryItem(request, QStringLiteral("id"));
                 QList<QJsonObject> rows = gateway.rows(messagesTable);
                 QString threadID;
                 rows.removeIf([&](const QJsonObject &row) {
                     if (row.value(QStringLiteral("id")).toString() != id)
                         return false;
                     threadID = row.value(QStringLiteral("thread_id")).toString();
                     return true;
                 });
                 // When no row matches, the reply is a 400 and the table is left as it was.
                 if (threadID.isEmpty())
                     return refused(QStringLiteral("no message ") + id);
                 gateway.setRows(messagesTable, rows);
                 // The thread's count follows the removal.
                 keepThreadInLine(gateway, threadID);
                 return done();
             });
    // Shared by import-older and without-time. It adds a message to an existing thread, timed
    // before all of that thread's timed messages.
    const auto arrive = [&gateway](const FakeHttpRequest &request, bool withTime) {
        const QString threadID = queryItem(request, QStringLiteral("thread"));
        const std::optional<QDateTime> oldest = oldestTime(gateway, threadID);
        // A thread with no timed message is refused even when its thread row exists.
        if (!oldest)
            return refused(QStringLiteral("no thread ") + threadID);
        // One counter for every admin server and both endpoints in the process, so IDs such as
        // "t1-imported-3" never repeat.
        static int arrived = 0;
        const QString id = QStringLiteral("%1-%2-%3")
                               .arg(threadID, withTime ? u"imported" : u"untimed")
                               .arg(++arrived);
        QJsonObject row =
            messageRow(id, threadID, oldest->addSecs(-60).toString(Qt::ISODateWithMs));
        if (!withTime)
            row.insert(QStringLiteral("sent_at"), QJsonValue::Null);
        row.insert(QStringLiteral("html_body"),
                   QStringLiteral("<p>%1, arrived while the app ran.</p>").arg(id));
        gateway.addRow(messagesTable, row);
        keepThreadInLine(gateway, threadID);
        return FakeHttpReply::json(200, QJsonObject{{QStringLiteral("id"), id}});
    };
    admin.on("POST", QStringLiteral("/messages/import-older"),
             [arrive](const FakeHttpRequest &request) { return arrive(request, true); });
    admin.on("POST", QStringLiteral("/messages/without-time"),
             [arrive](const FakeHttpRequest &request) { return arrive(request, false); });
    admin.on("POST", QStringLiteral("/messages/fail-pages"),
             [&gateway, failed, passFirst](const FakeHttpRequest &request) {
                 *passFirst = queryItem(request, QStringLiteral("after")).toInt();
                 // The gateway gets the predicate and the request's count; missing numbers read as
                 // 0.
                 gateway.failReads(messagesTable, failed,
                                   gatewayError(503, QStringLiteral("53300"),
                                                QStringLiteral("too many connections")),
                                   queryItem(request, QStringLiteral("count")).toInt());
                 return done();
             });
    admin.on("POST", QStringLiteral("/messages/slow"), [&gateway](const FakeHttpRequest &request) {
        // A missing ms parameter reads as 0.
        const std::chrono::milliseconds delay(queryItem(request, QStringLiteral("ms")).toInt());
        gateway.delayTable(messagesTable, [delay](const FakeHttpRequest &read) {
            // Only reads of one conversation are delayed; reads that name no thread are answered
            // at once.
            return threadOf(read).isEmpty() ? std::chrono::milliseconds(0) : delay;
        });
        return done();
    });
    admin.on("POST", QStringLiteral("/threads/pin"), [&gateway](const FakeHttpRequest &request) {
        const QString threadID = queryItem(request, QStringLiteral("id"));
        QList<QJsonObject> states = gateway.rows(QStringLiteral("thread_state"));
        // Any earlier state rows of the thread are dropped, so it ends with just the new row.
        states.removeIf([&](const QJsonObject &row) {
            return row.value(QStringLiteral("thread_id")).toString() == threadID;
        });
        states.append(stateRow(threadID, QStringLiteral("pending"), true));
        gateway.setRows(QStringLiteral("thread_state"), states);
        return done();
    });
    // Archived or deleted in Gmail elsewhere (another device): the sync leaves the row without
    // the inbox label, or removes it.
    admin.on("POST", QStringLiteral("/threads/archive"),
             [&gateway](const FakeHttpRequest &request) {
                 const QString threadID = queryItem(request, QStringLiteral("id"));
                 QList<QJsonObject> threads = gateway.rows(threadsTable);
                 for (QJsonObject &row : threads) {
                     if (row.value(QStringLiteral("id")).toString() != threadID)
                         continue;
                     QJsonArray labels = row.value(QStringLiteral("label_ids")).toArray();
                     // Walks backwards so that removing an entry does not shift the ones still to
                     // be checked; every "INBOX" entry goes.
                     for (qsizetype at = labels.size() - 1; at >= 0; --at) {
                         if (labels.at(at).toString() == QLatin1String("INBOX"))
                             labels.removeAt(at);
                     }
                     // A thread with no label array ends up with an empty one.
                     row.insert(QStringLiteral("label_ids"), labels);
                 }
                 gateway.setRows(threadsTable, threads);
                 return done();
             });
    // Renamed by the sync (a subject edited in Gmail, say): the row takes the new subject.
    admin.on("POST", QStringLiteral("/threads/subject"),
             [&gateway](const FakeHttpRequest &request) {
                 const QString threadID = queryItem(request, QStringLiteral("id"));
                 QList<QJsonObject> threads = gateway.rows(threadsTable);
                 for (QJsonObject &row : threads) {
                     // A missing subject parameter sets an empty subject.
                     if (row.value(QStringLiteral("id")).toString() == threadID)
                         row.insert(QStringLiteral("subject"),
                                    queryItem(request, QStringLiteral("subject")));
                 }
                 gateway.setRows(threadsTable, threads);
                 return done();
             });
    admin.on("POST", QStringLiteral("/threads/remove"), [&gateway](const FakeHttpRequest &request) {
        const QString threadID = queryItem(request, QStringLiteral("id"));
        QList<QJsonObject> threads = gateway.rows(threadsTable);
        // Only the thread row goes; its messages stay in the messages table.
        threads.removeIf([&](const QJsonObject &row) {
            return row.value(QStringLiteral("id")).toString() == threadID;
        });
        gateway.setRows(threadsTable, threads);
        return done();
    });
    admin.on("POST", QStringLiteral("/notice/mailbox"), [&realtime](const FakeHttpRequest &) {
        // The channel is the fake signed-in user's mailbox.
        realtime.broadcast(QStringLiteral("realtime:mailbox:") + FakeAuthServer::User().id,
                           QStringLiteral("invalidate"));
        return done();
    });
    admin.on("GET", QStringLiteral("/conversations"), [reads](const FakeHttpRequest &) {
        QJsonObject messages;
        // Per-thread totals become JSON objects keyed by thread ID, placed beside the read log in
        // arrival order.
        for (auto it = reads->messagesServed.cbegin(); it != reads->messagesServed.cend(); ++it)
            messages.insert(it.key(), it.value());
        QJsonObject keys;
        for (auto it = reads->keysServed.cbegin(); it != reads->keysServed.cend(); ++it)
            keys.insert(it.key(), it.value());
        return FakeHttpReply::json(
            200, QJsonObject{{QStringLiteral("messagesServed"), messages},
                             {QStringLiteral("keysServed"), keys},
                             {QStringLiteral("reads"), QJsonArray::fromStringList(reads->reads)}});
    });
}

} // namespace kestrevale::testing
