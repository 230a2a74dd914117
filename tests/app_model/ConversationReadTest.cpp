// A conversation read while it changes on the backend: pages by key, the passes of keys that
// bring what changed in line, and refreshes of an open conversation, over the loopback fakes.
#include "app_model/AppModelHarness.h"

#include "support/BackendRowFixtures.h"
#include "support/SeedRange.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace conversation_read_test {

const QString messagesTable = QStringLiteral("gmail_messages");

QString messageID(int number) {
    return QStringLiteral("c%1").arg(number, 4, 10, QLatin1Char('0'));
}

// The identifiers of a thread's messages in the backend's reading order: by time, then by
// identifier.
QStringList backendOrder(const FakeRestGateway &gateway, const QString &threadID) {
    QList<QJsonObject> rows = gateway.rows(messagesTable);
    rows.removeIf([&](const QJsonObject &row) {
        return row.value(QStringLiteral("thread_id")).toString() != threadID;
    });
    std::sort(rows.begin(), rows.end(), [](const QJsonObject &left, const QJsonObject &right) {
        const QDateTime leftTime =
            QDateTime::fromString(left.value(QStringLiteral("sent_at")).toString(), Qt::ISODate);
        const QDateTime rightTime =
            QDateTime::fromString(right.value(QStringLiteral("sent_at")).toString(), Qt::ISODate);
        if (leftTime != rightTime)
            return leftTime < rightTime;
        return left.value(QStringLiteral("id")).toString() <
               right.value(QStringLiteral("id")).toString();
    });
    QStringList ids;
    for (const QJsonObject &row : rows)
        ids.append(row.value(QStringLiteral("id")).toString());
    return ids;
}

QStringList idsOf(const QList<ThreadMessage> &messages) {
    QStringList ids;
    for (const ThreadMessage &message : messages)
        ids.append(message.id);
    return ids;
}

// Signed in over a mailbox whose thread t1 holds `count` messages, the newest of which came
// with the snapshot; t1 is selected and not read yet.
class ConversationReadTest : public ::testing::Test {
protected:
    void start(int count, int minuteStep = 10) {
        harness.seedMailbox();
        QList<QJsonObject> rows;
        for (int number = 0; number < count; ++number)
            rows.append(message(messageID(number), 100000 - number * minuteStep));
        harness.gateway->setRows(messagesTable, rows);
        harness.storeSession();
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
        // Every list the model shows holds each message once.
        QObject::connect(&model(), &DesktopAppModel::messagesByThreadChanged, &model(), [this] {
            for (auto it = model().messagesByThread().cbegin();
                 it != model().messagesByThread().cend(); ++it) {
                const QStringList ids = idsOf(*it);
                if (QSet<QString>(ids.cbegin(), ids.cend()).size() != ids.size())
                    repeats.append(it.key());
            }
        });
    }

    static QJsonObject message(const QString &id, int minutesAgo,
                               const QString &threadID = QStringLiteral("t1")) {
        return messageRow(id, threadID, minutesBefore(minutesAgo));
    }

    DesktopAppModel &model() { return *harness.model; }
    QStringList shown(const QString &threadID = QStringLiteral("t1")) {
        return idsOf(model().messagesByThread().value(threadID));
    }
    int messageReads() const { return int(harness.gateway->requestsTo(messagesTable).size()); }

    // Runs `change` on the gateway's rows as the conversation's read number `read` arrives
    // (1 is its first page).
    void changeAtRead(int read, std::function<void(QList<QJsonObject> &)> change) {
        const int before = messageReads();
        harness.gateway->beforeEachRead(
            messagesTable, [this, read, before, change](const FakeHttpRequest &) {
                if (messageReads() - before != read)
                    return;
                QList<QJsonObject> rows = harness.gateway->rows(messagesTable);
                change(rows);
                harness.gateway->setRows(messagesTable, rows);
            });
    }

    void openAndReadWhole(const QString &threadID = QStringLiteral("t1")) {
        model().setSelectedThread(threadID);
        model().openSelectedThread();
        ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete(threadID); }, 60s));
    }

    AppModelHarness harness;
    QStringList repeats;
};

TEST_F(ConversationReadTest, AMessageOfTheFirstPageRemovedBeforeTheSecondIsNeitherShownNorSkipped) {
    start(150);
    // Page 1 holds c0149 … c0050 (oldest first); c0100 goes before page 2 is read.
    changeAtRead(2, [](QList<QJsonObject> &rows) {
        rows.removeIf([](const QJsonObject &row) {
            return row.value(QStringLiteral("id")).toString() == u"c0100";
        });
    });
    openAndReadWhole();
    EXPECT_EQ(shown(), backendOrder(*harness.gateway, "t1"));
    EXPECT_EQ(shown().size(), 149);

    // Also after a refresh and opening the conversation again.
    harness.gateway->beforeEachRead(messagesTable, nullptr);
    awaitTask(model().refreshMailbox());
    model().returnToInbox();
    openAndReadWhole();
    EXPECT_EQ(shown(), backendOrder(*harness.gateway, "t1"));
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

TEST_F(ConversationReadTest, AnOlderMessageImportedBetweenPagesTakesItsPlaceAndNothingRepeats) {
    start(150);
    changeAtRead(2, [](QList<QJsonObject> &rows) {
        rows.append(message(QStringLiteral("imported"), 100000 + 5));
    });
    openAndReadWhole();
    const QStringList expected = backendOrder(*harness.gateway, "t1");
    ASSERT_EQ(expected.first(), QStringLiteral("imported"));
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(shown().size(), 151);

    harness.gateway->beforeEachRead(messagesTable, nullptr);
    awaitTask(model().refreshMailbox());
    model().returnToInbox();
    openAndReadWhole();
    EXPECT_EQ(shown(), expected);
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

TEST_F(ConversationReadTest, AMessageAddedNewerWhilePagesLoadComesLastOnce) {
    start(250);
    const int before = messageReads();
    changeAtRead(
        2, [](QList<QJsonObject> &rows) { rows.append(message(QStringLiteral("newer"), 1)); });
    openAndReadWhole();
    EXPECT_EQ(shown(), backendOrder(*harness.gateway, "t1"));
    EXPECT_EQ(shown().last(), QStringLiteral("newer"));
    // Three pages by key bring it with the rest; the keys found nothing else changed.
    EXPECT_EQ(messageReads() - before, 3 + 1);
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

TEST_F(ConversationReadTest, APageThatFailsIsReadAgainFromWhereTheReadStopped) {
    start(250);
    const int before = messageReads();
    // Armed as the first page is read: the next request fails.
    harness.gateway->beforeEachRead(messagesTable, [&](const FakeHttpRequest &) {
        if (messageReads() - before == 1)
            harness.gateway->failNext(
                messagesTable,
                gatewayError(503, QStringLiteral("53300"), QStringLiteral("too many connections")));
    });
    model().setSelectedThread(QStringLiteral("t1"));
    model().openSelectedThread();
    ASSERT_TRUE(waitUntil([&] { return model().incompleteMessageThreadIDs().contains("t1"); }));
    EXPECT_TRUE(
        model().statusMessage().startsWith(QStringLiteral("Some messages could not be loaded.")));
    EXPECT_FALSE(model().isConversationComplete("t1"));
    // What the first page brought stays.
    EXPECT_GE(shown().size(), 100);
    harness.gateway->beforeEachRead(messagesTable, nullptr);

    model().retryThreadMessages();
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete("t1"); }));
    EXPECT_EQ(shown(), backendOrder(*harness.gateway, "t1"));
    EXPECT_FALSE(model().incompleteMessageThreadIDs().contains("t1"));
    // The failed page is asked again after the first page's last message, not from the start.
    const QList<FakeHttpRequest> reads = harness.gateway->requestsTo(messagesTable).mid(before);
    ASSERT_GE(reads.size(), 3);
    EXPECT_EQ(reads.at(1).rawQuery, reads.at(2).rawQuery);
    EXPECT_EQ(messageReads() - before, 1 + 1 + 2 + 1);
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

TEST_F(ConversationReadTest, TwoConversationsOpenedInTurnWhileTheFirstStillLoadsEachEndWhole) {
    start(350);
    QList<QJsonObject> rows = harness.gateway->rows(messagesTable);
    for (int number = 0; number < 180; ++number)
        rows.append(message(QStringLiteral("t2-%1").arg(number, 3, 10, QLatin1Char('0')),
                            200000 - number, QStringLiteral("t2")));
    harness.gateway->setRows(messagesTable, rows);
    // Slow pages, and both conversations change while they are read.
    harness.gateway->delayTable(messagesTable, 30ms);
    const int before = messageReads();
    harness.gateway->beforeEachRead(messagesTable, [&](const FakeHttpRequest &) {
        const int read = messageReads() - before;
        if (read != 2 && read != 4)
            return;
        QList<QJsonObject> changed = harness.gateway->rows(messagesTable);
        changed.removeAt(read * 7);
        changed.append(message(QStringLiteral("new-%1").arg(read), 2, read == 2 ? "t1" : "t2"));
        harness.gateway->setRows(messagesTable, changed);
    });
    model().setSelectedThread(QStringLiteral("t1"));
    model().openSelectedThread();
    ASSERT_TRUE(waitUntil([&] { return shown().size() >= 100; }));
    ASSERT_FALSE(model().isConversationComplete("t1"));
    model().setSelectedThread(QStringLiteral("t2"));
    EXPECT_EQ(model().openThreadID(), QStringLiteral("t2"));
    ASSERT_TRUE(waitUntil([&] {
        return model().isConversationComplete("t1") && model().isConversationComplete("t2");
    }));
    EXPECT_EQ(shown("t1"), backendOrder(*harness.gateway, "t1"));
    EXPECT_EQ(shown("t2"), backendOrder(*harness.gateway, "t2"));
    EXPECT_EQ(idsOf(model().openThreadMessages()), backendOrder(*harness.gateway, "t2"));
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

TEST_F(ConversationReadTest, ARefreshOfAnOpenConversationReadsOnlyWhatChanged) {
    start(450);
    openAndReadWhole();
    const int before = messageReads();
    // The sync adds a reply and removes an old message; its notice brings a refresh.
    QList<QJsonObject> rows = harness.gateway->rows(messagesTable);
    rows.removeIf([](const QJsonObject &row) {
        return row.value(QStringLiteral("id")).toString() == u"c0300";
    });
    rows.append(message(QStringLiteral("reply"), 1));
    harness.gateway->setRows(messagesTable, rows);
    awaitTask(model().refreshMailbox());
    // The reply shows with the refresh, last.
    EXPECT_EQ(shown().last(), QStringLiteral("reply"));
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete("t1"); }));
    EXPECT_EQ(shown(), backendOrder(*harness.gateway, "t1"));
    // The snapshot, the page after the last message read, a pass of keys that finds the message
    // gone and one that finds nothing more: no page of the messages read before.
    const QList<FakeHttpRequest> reads = harness.gateway->requestsTo(messagesTable).mid(before);
    ASSERT_EQ(reads.size(), 1 + 1 + 1 + 1);
    EXPECT_TRUE(reads.at(1).rawQuery.contains("or=")) << reads.at(1).rawQuery.toStdString();
    EXPECT_TRUE(reads.at(2).rawQuery.startsWith("select=id%2Csent_at"));
    EXPECT_TRUE(reads.at(3).rawQuery.startsWith("select=id%2Csent_at"));
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

TEST_F(ConversationReadTest, ConversationsLeftKeepOnlyTheirNewestMessagesPastAFewRecentOnes) {
    // Four conversations opened in turn: what the model holds besides the open one stays within
    // the bounds however long they were.
    const int sizes[] = {300, 1000, 4500, 600};
    harness.seedMailbox();
    QList<QJsonObject> threads;
    QList<QJsonObject> rows;
    for (int thread = 0; thread < 4; ++thread) {
        const QString id = QStringLiteral("c%1").arg(thread);
        threads.append(threadRow(id, minutesBefore(thread)));
        for (int number = 0; number < sizes[thread]; ++number)
            rows.append(
                message(QStringLiteral("%1-%2").arg(id).arg(number, 4, 10, QLatin1Char('0')),
                        50000 - number, id));
    }
    harness.gateway->setRows(QStringLiteral("gmail_threads"), threads);
    harness.gateway->setRows(messagesTable, rows);
    harness.storeSession();
    awaitTask(harness.makeModel().bootstrap());
    const auto held = [&] {
        qsizetype count = 0;
        for (const QList<ThreadMessage> &messages : model().messagesByThread())
            count += messages.size();
        return count;
    };
    qsizetype snapshot = held();
    for (int thread = 0; thread < 4; ++thread) {
        const QString id = QStringLiteral("c%1").arg(thread);
        openAndReadWhole(id);
        EXPECT_EQ(shown(id), backendOrder(*harness.gateway, id));
        EXPECT_LE(held(), sizes[thread] + DesktopAppModel::keptConversationMessages + snapshot)
            << thread;
    }
    // The 4,500 messages stay with the open one; the two before them keep their newest.
    EXPECT_EQ(shown("c2").size(), 4500);
    EXPECT_EQ(shown("c1"), backendOrder(*harness.gateway, "c1")
                               .mid(1000 - DesktopAppModel::newestMessagesOfConversationsLeft));
    EXPECT_EQ(shown("c0").size(), DesktopAppModel::newestMessagesOfConversationsLeft);
    EXPECT_FALSE(model().isConversationComplete("c0"));

    // Shown again, a conversation let go of is read whole again.
    openAndReadWhole(QStringLiteral("c0"));
    EXPECT_EQ(shown("c0"), backendOrder(*harness.gateway, "c0"));
    // With the 600 of the one before, the 4,500 are past the bound now.
    EXPECT_TRUE(model().isConversationComplete("c3"));
    EXPECT_FALSE(model().isConversationComplete("c2"));
    EXPECT_EQ(shown("c2").size(), DesktopAppModel::newestMessagesOfConversationsLeft);
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

// A conversation of 1 to 1,000 messages, many sent in the same minute, changed at random
// between random reads (a message removed, an older one imported, a newer one added), with
// the sync's notices now and then: once read, and once more after the notice of the last change, it
// shows what the backend holds, in its order, and no list ever held a message twice.
// A few seeds run by default; KESTREVALE_SEEDS="first:count" runs others (scripts/interleavings
// conversations).
TEST_F(ConversationReadTest, ConversationsChangedAtRandomWhileReadEndAsTheBackendHoldsThem) {
    for (const quint32 seed : seedRange(4).seeds()) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        AppModelHarness run;
        run.seedMailbox();
        const int count = 1 + int(random.bounded(1000));
        // A few minutes for many messages: ties in time are ordered by identifier.
        const int span = 1 + int(random.bounded(count));
        QList<QJsonObject> rows;
        for (int number = 0; number < count; ++number)
            rows.append(message(messageID(number), 1000 + int(random.bounded(span))));
        run.gateway->setRows(messagesTable, rows);
        run.storeSession();
        awaitTask(run.makeModel().bootstrap());
        DesktopAppModel &model = *run.model;
        QStringList repeated;
        QObject::connect(&model, &DesktopAppModel::messagesByThreadChanged, &model, [&] {
            const QStringList ids = idsOf(model.messagesByThread().value("t1"));
            if (QSet<QString>(ids.cbegin(), ids.cend()).size() != ids.size())
                repeated.append(QStringLiteral("t1"));
        });

        int changesLeft = int(random.bounded(12));
        int added = 0;
        run.gateway->beforeEachRead(messagesTable, [&](const FakeHttpRequest &) {
            if (changesLeft == 0 || random.bounded(3) != 0)
                return;
            --changesLeft;
            QList<QJsonObject> now = run.gateway->rows(messagesTable);
            qsizetype t1Rows = 0;
            for (const QJsonObject &row : std::as_const(now))
                t1Rows += row.value(QStringLiteral("thread_id")).toString() == u"t1";
            switch (random.bounded(4)) {
            case 0:
                if (t1Rows > 0) {
                    // A random message of t1 goes.
                    qsizetype pick = random.bounded(int(t1Rows));
                    for (qsizetype index = 0; index < now.size(); ++index) {
                        if (now.at(index).value(QStringLiteral("thread_id")).toString() != u"t1")
                            continue;
                        if (pick-- == 0) {
                            now.removeAt(index);
                            break;
                        }
                    }
                }
                break;
            case 1:
                // An older one arrives, before the whole conversation or among it.
                now.append(message(QStringLiteral("old-%1").arg(++added),
                                   1000 + int(random.bounded(span + 20))));
                break;
            case 2:
                now.append(
                    message(QStringLiteral("new-%1").arg(++added), 999 - int(random.bounded(900))));
                break;
            default:
                // The sync's notice: the model refreshes while it reads.
                run.realtime.broadcast(run.mailboxTopic(), QStringLiteral("invalidate"));
                break;
            }
            run.gateway->setRows(messagesTable, now);
            // The sync keeps the thread's count and last message with its messages.
            QList<QJsonObject> threads = run.gateway->rows(QStringLiteral("gmail_threads"));
            QStringList ids = backendOrder(*run.gateway, QStringLiteral("t1"));
            for (QJsonObject &thread : threads) {
                if (thread.value(QStringLiteral("id")).toString() != u"t1")
                    continue;
                thread.insert(QStringLiteral("message_count"), int(ids.size()));
                for (const QJsonObject &row : std::as_const(now)) {
                    if (!ids.isEmpty() && row.value(QStringLiteral("id")).toString() == ids.last())
                        thread.insert(QStringLiteral("last_message_at"),
                                      row.value(QStringLiteral("sent_at")));
                }
            }
            run.gateway->setRows(QStringLiteral("gmail_threads"), threads);
        });

        model.setSelectedThread(QStringLiteral("t1"));
        model.openSelectedThread();
        ASSERT_TRUE(waitUntil(
            [&] { return model.isConversationComplete("t1") && !model.isLoadingMailbox(); }, 60s));
        // The last change's notice.
        run.gateway->beforeEachRead(messagesTable, nullptr);
        const int snapshots = run.snapshotReads();
        run.realtime.broadcast(run.mailboxTopic(), QStringLiteral("invalidate"));
        ASSERT_TRUE(waitUntil(
            [&] {
                return run.snapshotReads() > snapshots && !model.isLoadingMailbox() &&
                       model.isConversationComplete("t1");
            },
            60s));
        EXPECT_EQ(idsOf(model.messagesByThread().value("t1")).join(u' ').toStdString(),
                  backendOrder(*run.gateway, "t1").join(u' ').toStdString());
        EXPECT_TRUE(repeated.isEmpty());
    }
}

} // namespace conversation_read_test
} // namespace kestrevale::testing
