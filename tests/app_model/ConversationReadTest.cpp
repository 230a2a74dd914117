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

// The identifiers of a thread's messages in the backend's reading order: by time, those without
// one last, then by identifier.
QStringList backendOrder(const FakeRestGateway &gateway, const QString &threadID) {
    QList<QJsonObject> rows = gateway.rows(messagesTable);
    rows.removeIf([&](const QJsonObject &row) {
        return row.value(QStringLiteral("thread_id")).toString() != threadID;
    });
    std::sort(rows.begin(), rows.end(), [](const QJsonObject &left, const QJsonObject &right) {
        const bool leftTimed = !left.value(QStringLiteral("sent_at")).isNull();
        if (leftTimed != !right.value(QStringLiteral("sent_at")).isNull())
            return leftTimed;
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

// A list of identifiers as one line, so that a failure shows which differ.
std::string text(const QStringList &ids) {
    return ids.join(u' ').toStdString();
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
    // Waits until t1 is read whole and shows what the backend holds, in its order.
    bool readsAsTheBackendHoldsIt() {
        return waitUntil([&] {
            return model().isConversationComplete("t1") &&
                   shown() == backendOrder(*harness.gateway, "t1");
        });
    }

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

TEST_F(ConversationReadTest, APageThatFailsLeavesThePagesReadAloneAndTheRetryGoesOnAfterThem) {
    // 350 messages: the snapshot brought the newest 200 (c0150 … c0349); the third page fails.
    start(350);
    const QString failure =
        QStringLiteral("Some messages could not be loaded. too many connections");
    harness.gateway->failReads(
        messagesTable,
        [this](const FakeHttpRequest &request) {
            return request.rawQuery.contains("id.gt.%22c0199%22");
        },
        gatewayError(503, QStringLiteral("53300"), QStringLiteral("too many connections")), 3);
    model().setSelectedThread(QStringLiteral("t1"));
    model().openSelectedThread();
    ASSERT_TRUE(waitUntil([&] { return model().incompleteMessageThreadIDs().contains("t1"); }));
    EXPECT_EQ(model().statusMessage(), failure);
    // The two pages read, in order, and nothing after them: not the snapshot's newest, which
    // lie past what was not read.
    const QStringList pages = backendOrder(*harness.gateway, "t1").first(200);
    EXPECT_EQ(text(shown()), text(pages));
    EXPECT_EQ(text(idsOf(model().openThreadMessages())), text(pages));

    // The sync's notice brings a reply meanwhile: its reload leaves the read where it stopped
    // and shows nothing past it.
    QList<QJsonObject> rows = harness.gateway->rows(messagesTable);
    rows.append(message(QStringLiteral("reply"), 1));
    harness.gateway->setRows(messagesTable, rows);
    const int snapshots = harness.snapshotReads();
    harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
    ASSERT_TRUE(waitUntil(
        [&] { return harness.snapshotReads() > snapshots && !model().isLoadingMailbox(); }));
    EXPECT_EQ(text(shown()), text(pages));
    EXPECT_TRUE(model().incompleteMessageThreadIDs().contains("t1"));

    // Each try goes on after the last message read; the third failure is the last.
    const int before = messageReads();
    for (int retry = 0; retry < 2; ++retry) {
        model().retryThreadMessages();
        ASSERT_TRUE(waitUntil([&] { return messageReads() > before + retry; }));
        ASSERT_TRUE(waitUntil([&] { return model().incompleteMessageThreadIDs().contains("t1"); }));
        EXPECT_EQ(text(shown()), text(pages));
    }
    EXPECT_EQ(model().statusMessage(), failure);
    model().retryThreadMessages();
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete("t1"); }));
    EXPECT_EQ(text(shown()), text(backendOrder(*harness.gateway, "t1")));
    EXPECT_EQ(shown().last(), QStringLiteral("reply"));
    // The failure no longer holds.
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Inbox updated."));
    const QList<FakeHttpRequest> reads = harness.gateway->requestsTo(messagesTable).mid(before);
    ASSERT_GE(reads.size(), 3);
    for (const FakeHttpRequest &read : reads.first(3))
        EXPECT_TRUE(read.rawQuery.contains("id.gt.%22c0199%22")) << read.rawQuery.toStdString();
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

TEST_F(ConversationReadTest, AMessageWithoutATimeIsReadLastAndFailsNeitherTheReadNorARefresh) {
    // 150 messages, all of them in the snapshot's read; the sync stored one without a time.
    start(150);
    const QString before = model().statusMessage();
    QList<QJsonObject> rows = harness.gateway->rows(messagesTable);
    for (QJsonObject &row : rows) {
        if (row.value(QStringLiteral("id")).toString() != u"c0100")
            continue;
        row.insert(QStringLiteral("sent_at"), QJsonValue::Null);
        row.insert(QStringLiteral("from_participant"),
                   QJsonObject{{QStringLiteral("email"), QStringLiteral("late@example.com")}});
    }
    harness.gateway->setRows(messagesTable, rows);
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(model().statusMessage(), before);
    // The snapshot's messages of t1 in reading order, the one without a time last.
    const QList<ThreadMessage> newest = model().messagesByThread().value("t1");
    ASSERT_FALSE(newest.isEmpty());
    EXPECT_EQ(newest.last().id, QStringLiteral("c0100"));
    EXPECT_FALSE(MessageKey::of(newest.last()).sentAt.has_value());

    openAndReadWhole();
    EXPECT_FALSE(model().incompleteMessageThreadIDs().contains("t1"));
    EXPECT_EQ(text(shown()), text(backendOrder(*harness.gateway, "t1")));
    EXPECT_EQ(shown().last(), QStringLiteral("c0100"));
    EXPECT_EQ(shown().size(), 150);
    // A reply answers the latest message with a time, not the one read last.
    model().openReply();
    ASSERT_TRUE(model().composerDraft());
    EXPECT_EQ(model().composerDraft()->to, QStringList{QStringLiteral("grace@example.com")});
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

TEST_F(ConversationReadTest, AConversationReadWholeIsCheckedWhenOpenedAgainOrRefreshed) {
    // The sync removes one message and imports an older one: the thread's count and last
    // message stay as they were, and no notice says so.
    const auto change = [this](const QString &removed, const QString &imported) {
        QList<QJsonObject> rows = harness.gateway->rows(messagesTable);
        rows.removeIf([&](const QJsonObject &row) {
            return row.value(QStringLiteral("id")).toString() == removed;
        });
        rows.append(message(imported, 200000));
        harness.gateway->setRows(messagesTable, rows);
    };
    start(450);
    openAndReadWhole();
    const struct {
        const char *how;
        std::function<void()> again;
    } cases[] = {
        {"Escape, then Return",
         [this] {
             model().returnToInbox();
             model().openSelectedThread();
         }},
        {"the reader moves on and comes back",
         [this] {
             model().moveSelection(+1);
             model().moveSelection(-1);
         }},
        {"a refresh", [this] { awaitTask(model().refreshMailbox()); }},
    };
    int number = 0;
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.how);
        change(messageID(100 + 50 * number), QStringLiteral("imported-%1").arg(number));
        ++number;
        entry.again();
        ASSERT_EQ(model().openThreadID(), QStringLiteral("t1"));
        ASSERT_TRUE(readsAsTheBackendHoldsIt()) << shown().first(3).join(u' ').toStdString();
    }
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

TEST_F(ConversationReadTest, ANoticeHasEveryConversationReadCheckedWhereverTheSelectionStood) {
    // Three conversations around t1, t3 pinned above it. The selection crosses t1 on its way
    // to the row above, comes back and opens it; a notice then comes while the reader shows
    // it, and others while it shows the row above or the row below.
    harness.seedMailbox();
    QList<QJsonObject> threads = harness.gateway->rows(QStringLiteral("gmail_threads"));
    threads.append(threadRow(QStringLiteral("t3"), minutesBefore(15)));
    harness.gateway->setRows(QStringLiteral("gmail_threads"), threads);
    harness.gateway->setRows(QStringLiteral("thread_state"),
                             {stateRow(QStringLiteral("t3"), QStringLiteral("pending"), true)});
    QList<QJsonObject> rows;
    for (int number = 0; number < 1000; ++number)
        rows.append(message(messageID(number), 100000 - number * 10));
    rows.append(message(QStringLiteral("t2-0"), 10, QStringLiteral("t2")));
    rows.append(message(QStringLiteral("t3-0"), 15, QStringLiteral("t3")));
    harness.gateway->setRows(messagesTable, rows);
    harness.storeSession();
    awaitTask(harness.makeModel().bootstrap());
    ASSERT_EQ(model().selectedThreadID(), QStringLiteral("t3"));
    for (const int step : {+1, +1, -1, -1, +1}) {
        model().moveSelection(step);
        ASSERT_TRUE(waitUntil(
            [&] { return model().isConversationComplete(*model().selectedThreadID()); }, 60s));
    }
    model().openSelectedThread();
    ASSERT_EQ(model().openThreadID(), QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete("t1"); }, 60s));

    const auto changeAndNotify = [this](const QString &removed, const QString &imported) {
        QList<QJsonObject> rows = harness.gateway->rows(messagesTable);
        rows.removeIf([&](const QJsonObject &row) {
            return row.value(QStringLiteral("id")).toString() == removed;
        });
        rows.append(message(imported, 200000));
        harness.gateway->setRows(messagesTable, rows);
        const int snapshots = harness.snapshotReads();
        harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
        ASSERT_TRUE(waitUntil(
            [&] { return harness.snapshotReads() > snapshots && !model().isLoadingMailbox(); }));
    };
    changeAndNotify(QStringLiteral("c0500"), QStringLiteral("imported"));
    ASSERT_TRUE(readsAsTheBackendHoldsIt()) << shown().first(3).join(u' ').toStdString();
    EXPECT_EQ(shown().first(), QStringLiteral("imported"));

    // While the reader shows the pinned row above, then the row below, t1 changes again and
    // the notice comes: shown again, it is brought in line.
    const struct {
        int away;
        const char *shows;
        const char *removed;
    } elsewhere[] = {{-1, "t3", "c0600"}, {+1, "t2", "c0700"}};
    for (const auto &entry : elsewhere) {
        SCOPED_TRACE(entry.shows);
        model().moveSelection(entry.away);
        ASSERT_EQ(model().openThreadID(), QString::fromLatin1(entry.shows));
        changeAndNotify(QString::fromLatin1(entry.removed),
                        QStringLiteral("imported-") + QString::fromLatin1(entry.shows));
        model().moveSelection(-entry.away);
        ASSERT_EQ(model().openThreadID(), QStringLiteral("t1"));
        ASSERT_TRUE(readsAsTheBackendHoldsIt()) << shown().first(3).join(u' ').toStdString();
    }
    EXPECT_TRUE(repeats.isEmpty()) << repeats.join(u' ').toStdString();
}

TEST_F(ConversationReadTest, ALongConversationLeftForTheNextAndBackIsNotReadAgainFromItsStart) {
    // Longer than what conversations left may hold together: the reader goes on to t2 while
    // its read is under way, past that bound, and comes back.
    const int count = int(DesktopAppModel::keptConversationMessages) + 1000;
    start(count, 1);
    harness.gateway->addRow(messagesTable, message(QStringLiteral("t2-0"), 10, "t2"));
    int pages = 0;
    int fromStart = 0;
    qsizetype served = 0;
    harness.gateway->afterEachRead(
        messagesTable, [&](const FakeHttpRequest &request, qsizetype rows) {
            const QByteArray query = request.rawQuery;
            if (!query.startsWith("select=%2A&thread_id=eq.t1") || query.contains("&id="))
                return;
            served += rows;
            fromStart += !query.contains("&or=");
            // Past the bound: the reader goes on to the next conversation.
            if (++pages == int(DesktopAppModel::keptConversationMessages / 100) + 5)
                model().moveSelection(+1);
        });
    openAndReadWhole(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return model().openThreadID() == u"t2"; }));
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete("t2"); }));
    model().moveSelection(-1);
    ASSERT_EQ(model().openThreadID(), QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete("t1"); }, 60s));
    EXPECT_EQ(text(shown()), text(backendOrder(*harness.gateway, "t1")));
    // Each message was read once, the first page once: nothing started again from the start.
    EXPECT_EQ(fromStart, 1);
    EXPECT_EQ(served, count);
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

// A conversation of 1 to 1,000 messages, many sent in the same minute and a few stored without a
// time, changed at random between random reads (a message removed, an older one imported, a
// newer one added, one without a time added), with the sync's notices now and then. Three other
// conversations sit around it, one pinned at the top, and the selection crosses it at random
// before it is opened; while it is read, pages fail and are tried again, the reader leaves it
// and comes back, it is closed and opened again and the user refreshes. Once read, and once more
// after the notice of the last change, it shows what the backend holds, in its order; every
// list shown was in reading order and never held a message twice; and no read started again
// from its first message while the pages read were still good.
// A few seeds run by default; KESTREVALE_SEEDS="first:count" runs others (scripts/interleavings
// conversations).
TEST_F(ConversationReadTest, ConversationsChangedAtRandomWhileReadEndAsTheBackendHoldsThem) {
    for (const quint32 seed : seedRange(4).seeds()) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        AppModelHarness run;
        run.seedMailbox();
        // t3 pinned at the top, t1 under it, then t2 and t4.
        QList<QJsonObject> threads = run.gateway->rows(QStringLiteral("gmail_threads"));
        threads.append(threadRow(QStringLiteral("t3"), minutesBefore(15)));
        threads.append(threadRow(QStringLiteral("t4"), minutesBefore(20)));
        run.gateway->setRows(QStringLiteral("gmail_threads"), threads);
        run.gateway->setRows(QStringLiteral("thread_state"),
                             {stateRow(QStringLiteral("t3"), QStringLiteral("pending"), true)});
        const int count = 1 + int(random.bounded(1000));
        // A few minutes for many messages: ties in time are ordered by identifier.
        const int span = 1 + int(random.bounded(count));
        const int untimed = int(random.bounded(4));
        QList<QJsonObject> rows;
        for (int number = 0; number < count; ++number) {
            rows.append(message(messageID(number), 1000 + int(random.bounded(span))));
            if (number < untimed)
                rows.last().insert(QStringLiteral("sent_at"), QJsonValue::Null);
        }
        for (const char *other : {"t2", "t3", "t4"}) {
            const int messages = 1 + int(random.bounded(3));
            for (int number = 0; number < messages; ++number)
                rows.append(message(QStringLiteral("%1-%2").arg(other).arg(number),
                                    20 + int(random.bounded(50)), QString::fromLatin1(other)));
        }
        run.gateway->setRows(messagesTable, rows);
        run.storeSession();
        awaitTask(run.makeModel().bootstrap());
        DesktopAppModel &model = *run.model;
        ASSERT_EQ(model.selectedThreadID(), QStringLiteral("t3"));

        // Every list the model shows holds each message once, in reading order.
        QStringList broken;
        QObject::connect(&model, &DesktopAppModel::messagesByThreadChanged, &model, [&] {
            for (auto it = model.messagesByThread().cbegin(); it != model.messagesByThread().cend();
                 ++it) {
                const QStringList ids = idsOf(*it);
                if (QSet<QString>(ids.cbegin(), ids.cend()).size() != ids.size())
                    broken.append(it.key() + QStringLiteral(" repeats a message"));
                for (qsizetype index = 1; index < it->size(); ++index) {
                    if (!MessageKey::precedes(MessageKey::of(it->at(index - 1)),
                                              MessageKey::of(it->at(index)))) {
                        broken.append(it.key() + QStringLiteral(" out of order at ") +
                                      it->at(index).id);
                        break;
                    }
                }
            }
        });
        // Pages of t1 read from its first message; and whether t1 was ever left empty (then a
        // read starts from the first message again of necessity).
        int readsFromStart = 0;
        bool emptied = false;
        run.gateway->afterEachRead(messagesTable, [&](const FakeHttpRequest &request, qsizetype) {
            const QString query = QString::fromLatin1(request.rawQuery);
            if (query.startsWith(u"select=%2A&thread_id=eq.t1") && !query.contains(u"&or=") &&
                !query.contains(u"&id=") && !query.contains(u"&sent_at="))
                ++readsFromStart;
        });
        const auto isPageOfT1 = [](const FakeHttpRequest &request) {
            const QString query = QString::fromLatin1(request.rawQuery);
            return query.startsWith(u"select=%2A&thread_id=eq.t1") && !query.contains(u"&id=");
        };
        // The user's doings, a turn of the event loop after the read that prompted them.
        const auto later = [&](std::function<void()> step) {
            QTimer::singleShot(int(random.bounded(20)), &model, std::move(step));
        };

        int changesLeft = int(random.bounded(14));
        int added = 0;
        run.gateway->beforeEachRead(messagesTable, [&](const FakeHttpRequest &) {
            if (changesLeft == 0 || random.bounded(3) != 0)
                return;
            --changesLeft;
            QList<QJsonObject> now = run.gateway->rows(messagesTable);
            qsizetype t1Rows = 0;
            for (const QJsonObject &row : std::as_const(now))
                t1Rows += row.value(QStringLiteral("thread_id")).toString() == u"t1";
            switch (random.bounded(9)) {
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
                    emptied = emptied || t1Rows == 1;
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
            case 3:
                now.append(message(QStringLiteral("untimed-%1").arg(++added), 0));
                now.last().insert(QStringLiteral("sent_at"), QJsonValue::Null);
                break;
            case 4:
                // The next pages of t1 fail, one to three of them.
                run.gateway->failReads(messagesTable, isPageOfT1,
                                       gatewayError(503, QStringLiteral("53300"),
                                                    QStringLiteral("too many connections")),
                                       1 + int(random.bounded(3)));
                break;
            case 5:
                // The reader goes to the next conversation and comes back.
                later([&] {
                    model.moveSelection(+1);
                    later([&] {
                        if (model.selectedThreadID() != u"t1")
                            model.moveSelection(-1);
                    });
                });
                break;
            case 6:
                // Escape, then Return.
                later([&] {
                    model.returnToInbox();
                    model.setSelectedThread(QStringLiteral("t1"));
                    model.openSelectedThread();
                });
                break;
            case 7:
                later([&] { model.refreshMailbox(); });
                break;
            default:
                // The sync's notice: the model refreshes while it reads.
                run.realtime.broadcast(run.mailboxTopic(), QStringLiteral("invalidate"));
                break;
            }
            run.gateway->setRows(messagesTable, now);
            // The sync keeps the thread's count and last message with its messages.
            QList<QJsonObject> threadRows = run.gateway->rows(QStringLiteral("gmail_threads"));
            QStringList ids = backendOrder(*run.gateway, QStringLiteral("t1"));
            for (QJsonObject &thread : threadRows) {
                if (thread.value(QStringLiteral("id")).toString() != u"t1")
                    continue;
                thread.insert(QStringLiteral("message_count"), int(ids.size()));
                for (const QJsonObject &row : std::as_const(now)) {
                    if (row.value(QStringLiteral("thread_id")).toString() == u"t1" &&
                        !row.value(QStringLiteral("sent_at")).isNull() &&
                        (thread.value(QStringLiteral("last_message_at")).isNull() ||
                         QDateTime::fromString(row.value(QStringLiteral("sent_at")).toString(),
                                               Qt::ISODate) >
                             QDateTime::fromString(
                                 thread.value(QStringLiteral("last_message_at")).toString(),
                                 Qt::ISODate)))
                        thread.insert(QStringLiteral("last_message_at"),
                                      row.value(QStringLiteral("sent_at")));
                }
            }
            run.gateway->setRows(QStringLiteral("gmail_threads"), threadRows);
        });

        // The selection wanders over the list (the reader following it, or not) and comes back
        // to t1, which is opened.
        const bool readerFirst = random.bounded(3) == 0;
        if (readerFirst)
            model.openSelectedThread();
        const int moves = int(random.bounded(7));
        for (int move = 0; move < moves; ++move) {
            model.moveSelection(random.bounded(2) ? +1 : -1);
            if (random.bounded(2))
                spinFor(std::chrono::milliseconds(random.bounded(15)));
        }
        while (model.selectedThreadID() != u"t1") {
            const std::optional<qsizetype> at = model.visibleThreadIndex(QStringLiteral("t1"));
            ASSERT_TRUE(at);
            model.moveSelection(model.visibleThreadIndex(*model.selectedThreadID()) < at ? +1 : -1);
        }
        if (!readerFirst)
            model.openSelectedThread();

        // Read whole, trying again after each failed page as the user would.
        const auto settled = [&] {
            return model.openThreadID() == u"t1" && model.isConversationComplete("t1") &&
                   !model.isLoadingMailbox();
        };
        int tries = 0;
        while (!settled()) {
            // Three pages fail at most each time they are armed: tries run out only when a
            // page fails for good.
            ASSERT_LT(++tries, 3 * 14 + 2);
            ASSERT_TRUE(waitUntil(
                [&] { return settled() || model.incompleteMessageThreadIDs().contains("t1"); },
                60s));
            if (!settled()) {
                model.retryThreadMessages();
                ASSERT_TRUE(waitUntil(
                    [&] { return !model.incompleteMessageThreadIDs().contains("t1"); }, 60s));
            }
        }
        // The last change's notice.
        run.gateway->beforeEachRead(messagesTable, nullptr);
        run.gateway->failReads(messagesTable, nullptr, {}, 0);
        ASSERT_TRUE(waitUntil([&] { return settled(); }, 60s));
        const int snapshots = run.snapshotReads();
        run.realtime.broadcast(run.mailboxTopic(), QStringLiteral("invalidate"));
        ASSERT_TRUE(waitUntil([&] { return run.snapshotReads() > snapshots && settled(); }, 60s));
        EXPECT_EQ(idsOf(model.messagesByThread().value("t1")).join(u' ').toStdString(),
                  backendOrder(*run.gateway, "t1").join(u' ').toStdString());
        EXPECT_TRUE(broken.isEmpty()) << broken.join(u", ").toStdString();
        if (!emptied) {
            EXPECT_EQ(readsFromStart, 1);
        }
        QObject::disconnect(&model, &DesktopAppModel::messagesByThreadChanged, &model, nullptr);
        run.gateway->afterEachRead(messagesTable, nullptr);
    }
}

} // namespace conversation_read_test
} // namespace kestrevale::testing
