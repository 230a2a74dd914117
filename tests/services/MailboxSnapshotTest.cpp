/*
 * Tests loadMailboxSnapshot against the fake gateway. The client reads linked accounts, drafts,
 * messages and threads at once. It then reads thread_state for the ids of the threads it got,
 * paging past the gateway's row cap, and merges each state into its thread. Messages are grouped
 * by thread and accounts are sorted on the client, whatever order the gateway returned. The load
 * reports one failure, chosen by a fixed order of the tables rather than by which failed first;
 * other tests cover the timeout, cancelling reads still running, and an unconfigured client.
 */
#include "BackendDataFixture.h"

#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"
#include "services/rest/PostgrestError.h"
#include "support/AsyncTestHelpers.h"

#include <QElapsedTimer>
#include <QJsonArray>

using namespace kestrevale;
using namespace kestrevale::testing;
using namespace std::chrono_literals;

namespace mailbox_snapshot_test {

class MailboxSnapshotTest : public BackendDataFixture {};

// Thread ids, in list order.
QStringList threadIDs(const QList<ThreadSummary> &threads) {
    QStringList ids;
    for (const ThreadSummary &thread : threads)
        ids.append(thread.id);
    return ids;
}

// With no rows anywhere, every part of the snapshot is empty.
TEST_F(MailboxSnapshotTest, AUserWithoutRowsGetsFourEmptyParts) {
    EXPECT_EQ(awaitTask(client->loadMailboxSnapshot()), MailboxSnapshot());
}

TEST_F(MailboxSnapshotTest, SendsFourReadsAtOnceAndTheStatesOfTheThreadsReadRightAfter) {
    gateway.setRows(QStringLiteral("gmail_threads"),
                    {threadRow(QStringLiteral("t2"), minutesBefore(1)),
                     threadRow(QStringLiteral("t1"), minutesBefore(2))});
    // No read is answered, so all four reaching the gateway means none waited for another;
    // the states wait for the threads' ids.
    for (const char *table : {"linked_accounts", "drafts", "gmail_messages", "gmail_threads"})
        gateway.failTable(QString::fromLatin1(table), FakeHttpReply::never());
    const auto load = startTask(client->loadMailboxSnapshot());
    ASSERT_TRUE(gateway.server().waitForRequests(4));
    EXPECT_FALSE(load->finished);
    // The states read needs the threads' ids, so it has not been sent yet.
    EXPECT_TRUE(gateway.requestsTo(QStringLiteral("thread_state")).isEmpty());
    // Cut off, the requests are sent again, and now answered.
    for (const char *table : {"linked_accounts", "drafts", "gmail_messages", "gmail_threads"})
        gateway.clearFailure(QString::fromLatin1(table));
    // Cutting the held connections makes Qt send the four reads again, and this time they are
    // answered normally.
    gateway.server().closeAllConnections();
    ASSERT_TRUE(waitUntil([&] { return load->finished; }));
    EXPECT_FALSE(load->error);

    QHash<QString, QByteArray> queries;
    for (const FakeHttpRequest &request : gateway.server().requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("authorization"), "Bearer access-token-of-ada");
        // Keyed by table, which is the part of the path after "/rest/v1/".
        queries.insert(request.path.mid(QStringLiteral("/rest/v1/").size()), request.rawQuery);
    }
    EXPECT_EQ(queries.value(QStringLiteral("linked_accounts")),
              "select=%2A&order=account_order.asc.nullslast");
    EXPECT_EQ(queries.value(QStringLiteral("drafts")),
              "select=%2A&order=updated_at.desc.nullslast");
    EXPECT_EQ(queries.value(QStringLiteral("gmail_messages")),
              "select=%2A&order=sent_at.desc.nullslast&limit=200");
    // The ids go into in.(...) quoted and in the threads' order, t2 first because it is newer.
    // Ordering by thread_id then user_id gives the pages a stable key, with 1000 rows per page
    // starting at offset 0.
    EXPECT_EQ(queries.value(QStringLiteral("thread_state")),
              "select=%2A&thread_id=in.%28%22t2%22%2C%22t1%22%29&"
              "order=thread_id.asc.nullslast%2Cuser_id.asc.nullslast&limit=1000&offset=0");
    // Threads are capped at 100, ordered by the newest message first.
    EXPECT_EQ(queries.value(QStringLiteral("gmail_threads")),
              "select=%2A&order=last_message_at.desc.nullslast&limit=100");
}

TEST_F(MailboxSnapshotTest, WithoutThreadsNoStatesAreRead) {
    gateway.setRows(QStringLiteral("thread_state"),
                    {stateRow(QStringLiteral("t1"), QStringLiteral("done"), true)});
    EXPECT_EQ(awaitTask(client->loadMailboxSnapshot()), MailboxSnapshot());
    // The states table has a row, but with no threads nothing is asked for.
    EXPECT_TRUE(gateway.requestsTo(QStringLiteral("thread_state")).isEmpty());
}

TEST_F(MailboxSnapshotTest, ThreadIdsAreQuotedSoThatNoIdChangesWhatTheStatesReadAsksFor) {
    // Ids a hostile or broken backend could hand back: each must stay one value of the list.
    const QStringList ids{QStringLiteral("a,b"),         QStringLiteral("c\")"),
                          QStringLiteral("q\"uote"),     QStringLiteral("back\\slash\\"),
                          QStringLiteral("in.(x)"),      QStringLiteral("*"),
                          QStringLiteral(" spaced "),    QStringLiteral("&offset=5#"),
                          QStringLiteral("\u05D0\u202E")};
    QList<QJsonObject> threads;
    QList<QJsonObject> states;
    for (qsizetype index = 0; index < ids.size(); ++index) {
        threads.append(threadRow(ids[index], minutesBefore(int(index))));
        states.append(stateRow(ids[index], QStringLiteral("done"), true));
    }
    // Rows the pieces of those ids would name, were the list split in the wrong places.
    for (const char *piece : {"a", "b", "c", "q", "x", "uote", "back", "slash"})
        states.append(stateRow(QString::fromLatin1(piece), QStringLiteral("waiting"), false));
    gateway.setRows(QStringLiteral("gmail_threads"), threads);
    gateway.setRows(QStringLiteral("thread_state"), states);

    const MailboxSnapshot snapshot = awaitTask(client->loadMailboxSnapshot());

    // Each of the unusual ids came back as exactly one thread.
    ASSERT_EQ(snapshot.threads.size(), ids.size());
    for (const ThreadSummary &thread : snapshot.threads) {
        EXPECT_EQ(thread.triageStatus, TriageStatus::done) << thread.id.toStdString();
        EXPECT_TRUE(thread.pinned) << thread.id.toStdString();
    }
    const QList<FakeHttpRequest> reads = gateway.requestsTo(QStringLiteral("thread_state"));
    ASSERT_EQ(reads.size(), 1);
    // The gateway saw exactly one filter and the paging it was sent, nothing the ids smuggled.
    QStringList names;
    for (const auto &[name, value] : reads.first().queryItems)
        names.append(name);
    // Exactly the five parameters the client sends, in order; an id that broke out of its quotes
    // would add a parameter or split one.
    EXPECT_EQ(names, (QStringList{QStringLiteral("select"), QStringLiteral("thread_id"),
                                  QStringLiteral("order"), QStringLiteral("limit"),
                                  QStringLiteral("offset")}));
}

TEST_F(MailboxSnapshotTest, LoadsABusyMailboxWithinItsLimits) {
    fillBusyMailbox(gateway);
    const MailboxSnapshot snapshot = awaitTask(client->loadMailboxSnapshot());

    // The thread read's limit of 100 holds even in a busy mailbox.
    ASSERT_EQ(snapshot.threads.size(), 100);
    EXPECT_EQ(snapshot.threads.first().id, QStringLiteral("thread-000"));
    EXPECT_EQ(snapshot.threads.last().id, QStringLiteral("thread-099"));
    // States merged by thread: thread n has triage n % 3 and is pinned when n % 7 == 0.
    EXPECT_EQ(snapshot.threads[7].triageStatus, TriageStatus::waiting);
    EXPECT_TRUE(snapshot.threads[7].pinned);
    EXPECT_EQ(snapshot.threads[8].triageStatus, TriageStatus::done);
    EXPECT_FALSE(snapshot.threads[8].pinned);

    qsizetype messages = 0;
    for (const QList<ThreadMessage> &list : snapshot.messagesByThread) {
        messages += list.size();
        for (qsizetype index = 1; index < list.size(); ++index)
            EXPECT_GT(list[index - 1].sentAt, list[index].sentAt) << "newest first";
    }
    // All 200 messages from the one capped read, grouped by thread.
    EXPECT_EQ(messages, 200);
    EXPECT_TRUE(snapshot.messagesByThread.value(QStringLiteral("thread-000"))
                    .first()
                    .htmlBody.contains(QStringLiteral("<blockquote>")));
    // Threads among the 100 whose messages are all older than the newest 200 have no entry.
    EXPECT_TRUE(snapshot.messagesByThread.contains(QStringLiteral("thread-079")));
    EXPECT_FALSE(snapshot.messagesByThread.contains(QStringLiteral("thread-090")));

    EXPECT_EQ(snapshot.accounts.size(), 3);
    ASSERT_EQ(snapshot.drafts.size(), 8);
    EXPECT_EQ(snapshot.drafts.first().id, QStringLiteral("draft-0"));
    EXPECT_EQ(snapshot.drafts.first().to, QStringList{QStringLiteral("bob@example.com")});
}

TEST_F(MailboxSnapshotTest, ReadsOnlyTheStatesOfItsThreadsInPagesPastTheGatewaysRowCap) {
    // 20,000 state rows of threads long gone, and for each of the 100 threads shown eleven rows
    // (as another user's rows would be, were the backend to send them): 1,100 rows behind the
    // hosted gateway's cap of 1,000 per reply, stored out of key order, so a read that is not
    // ordered by the key or stops at the cap would miss some.
    gateway.setMaxRows(1000);
    QList<QJsonObject> states;
    for (int number = 0; number < 20'000; ++number) {
        states.append(
            stateRow(QStringLiteral("old-%1").arg(number), QStringLiteral("waiting"), false));
    }
    QList<QJsonObject> threads;
    // Threads are created from t099 down to t000 with minutesBefore(number), so t000 is the newest
    // and the state rows are stored out of key order.
    for (int number = 99; number >= 0; --number) {
        const QString id = QStringLiteral("t%1").arg(number, 3, 10, QLatin1Char('0'));
        threads.append(threadRow(id, minutesBefore(number)));
        // Eleven rows per shown thread, one per user, marked done and pinned when the number is
        // even: 100 × 11 = 1,100 matching rows.
        for (int user = 0; user < 11; ++user) {
            QJsonObject row = stateRow(id, QStringLiteral("done"), number % 2 == 0);
            row.insert(QStringLiteral("user_id"),
                       QStringLiteral("user-%1").arg(user, 2, 10, QLatin1Char('0')));
            states.append(row);
        }
    }
    gateway.setRows(QStringLiteral("thread_state"), states);
    gateway.setRows(QStringLiteral("gmail_threads"), threads);

    const MailboxSnapshot snapshot = awaitTask(client->loadMailboxSnapshot());

    ASSERT_EQ(snapshot.threads.size(), 100);
    for (const ThreadSummary &thread : snapshot.threads) {
        EXPECT_EQ(thread.triageStatus, TriageStatus::done) << thread.id.toStdString();
        // Even-numbered threads are pinned: for example "t042" gives 42, so that thread is pinned.
        EXPECT_EQ(thread.pinned, thread.id.mid(1).toInt() % 2 == 0) << thread.id.toStdString();
    }
    QList<QByteArray> pages;
    for (const FakeHttpRequest &request : gateway.requestsTo(QStringLiteral("thread_state"))) {
        EXPECT_TRUE(request.rawQuery.contains("thread_id=in.")) << request.rawQuery.toStdString();
        pages.append(request.rawQuery.mid(request.rawQuery.indexOf("limit=")));
    }
    // The 1,100 matching rows take two reads, 1,000 from offset 0 and the remaining 100 from
    // offset 1000; no third read is sent.
    EXPECT_EQ(pages, (QList<QByteArray>{"limit=1000&offset=0", "limit=1000&offset=1000"}));
}

TEST_F(MailboxSnapshotTest, AReadTheGatewayNeverAnswersFailsTheLoadWithinTheTimeout) {
    // A client whose requests time out after 300 ms.
    client = configuredClient(300ms);
    gateway.failTable(QStringLiteral("drafts"), FakeHttpReply::never());
    const auto load = runTask(client->loadMailboxSnapshot(), 10s);
    ASSERT_TRUE(load->finished);
    const auto error = load->errorAs<NetworkTransportError>();
    ASSERT_TRUE(error);
    // The stalled drafts read ends the whole load with a transport timeout.
    EXPECT_EQ(error->code(), QNetworkReply::TimeoutError);
}

TEST_F(MailboxSnapshotTest, MergesEachThreadWithItsOwnStateOnly) {
    gateway.setRows(QStringLiteral("gmail_threads"),
                    {threadRow(QStringLiteral("t1"), minutesBefore(1)),
                     threadRow(QStringLiteral("t2"), minutesBefore(2)),
                     threadRow(QStringLiteral("t3"), minutesBefore(3))});
    // A state for t2 whose triage and pin are null and which carries only a snooze time.
    QJsonObject snoozedOnly = stateRow(QStringLiteral("t2"), QString(), false);
    snoozedOnly.insert(QStringLiteral("triage_status"), QJsonValue::Null);
    snoozedOnly.insert(QStringLiteral("pinned"), QJsonValue::Null);
    snoozedOnly.insert(QStringLiteral("snoozed_until"),
                       QStringLiteral("2026-03-02T09:00:00+00:00"));
    gateway.setRows(QStringLiteral("thread_state"),
                    {stateRow(QStringLiteral("t1"), QStringLiteral("done"), true), snoozedOnly,
                     stateRow(QStringLiteral("elsewhere"), QStringLiteral("waiting"), true),
                     // A second row for one thread must not break the load.
                     stateRow(QStringLiteral("t1"), QStringLiteral("waiting"), true)});

    const QList<ThreadSummary> threads = awaitTask(client->loadMailboxSnapshot()).threads;

    ASSERT_EQ(threadIDs(threads),
              (QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}));
    EXPECT_TRUE(threads[0].pinned);
    EXPECT_EQ(threads[0].triageStatus, TriageStatus::waiting) << "the later duplicate wins";
    // A null triage falls back to pending and a null pin to false, while the snooze time is kept.
    EXPECT_EQ(threads[1].triageStatus, TriageStatus::pending);
    EXPECT_FALSE(threads[1].pinned);
    EXPECT_EQ(threads[1].snoozedUntil, QStringLiteral("2026-03-02T09:00:00+00:00"));
    // t3 has no state row and gets the same defaults with no snooze; the "elsewhere" row matches
    // no thread.
    EXPECT_EQ(threads[2].triageStatus, TriageStatus::pending);
    EXPECT_FALSE(threads[2].pinned);
    EXPECT_EQ(threads[2].snoozedUntil, std::nullopt);
}

TEST_F(MailboxSnapshotTest, SortsAccountsStablyAndGroupsMessagesWhateverTheThreadList) {
    gateway.setRows(QStringLiteral("linked_accounts"),
                    {accountRow(QStringLiteral("two"), 2), accountRow(QStringLiteral("zero"), 0),
                     accountRow(QStringLiteral("one-a"), 1),
                     accountRow(QStringLiteral("one-b"), 1)});
    // The gateway is asked to order accounts; a backend that does not must still give order.
    gateway.failTable(QStringLiteral("linked_accounts"),
                      FakeHttpReply::json(200, QJsonArray{accountRow(QStringLiteral("two"), 2),
                                                          accountRow(QStringLiteral("one-a"), 1),
                                                          accountRow(QStringLiteral("zero"), 0),
                                                          accountRow(QStringLiteral("one-b"), 1)}));
    gateway.setRows(QStringLiteral("gmail_threads"),
                    {threadRow(QStringLiteral("t1"), minutesBefore(1))});
    gateway.setRows(
        QStringLiteral("gmail_messages"),
        {messageRow(QStringLiteral("old"), QStringLiteral("t1"), minutesBefore(30)),
         messageRow(QStringLiteral("new"), QStringLiteral("t1"), minutesBefore(1)),
         messageRow(QStringLiteral("other"), QStringLiteral("not-listed"), minutesBefore(5))});

    const MailboxSnapshot snapshot = awaitTask(client->loadMailboxSnapshot());

    QStringList accounts;
    for (const LinkedAccount &account : snapshot.accounts)
        accounts.append(account.id);
    // Sorted by account_order, with ties kept in reply order: one-a came before one-b.
    EXPECT_EQ(accounts, (QStringList{QStringLiteral("zero"), QStringLiteral("one-a"),
                                     QStringLiteral("one-b"), QStringLiteral("two")}));
    ASSERT_EQ(snapshot.messagesByThread.value(QStringLiteral("t1")).size(), 2);
    // Within a thread, messages run newest first.
    EXPECT_EQ(snapshot.messagesByThread.value(QStringLiteral("t1")).first().id,
              QStringLiteral("new"));
    // A message whose thread is not listed is still grouped under its thread id.
    EXPECT_EQ(snapshot.messagesByThread.value(QStringLiteral("not-listed")).size(), 1);
}

// One scenario: the tables that fail or are delayed, the expected message, and the least time the
// load may take.
struct FailureOrderCase {
    const char *name;
    // Per table: the reply it fails with (none: it succeeds) and its delay.
    QList<std::tuple<QString, std::optional<QString>, std::chrono::milliseconds>> tables;
    QString expectedMessage;
    std::chrono::milliseconds endsNoSoonerThan;
};

// In several rows the failure that arrives first is not the one reported: the fixed order decides.
// The elapsed time shows the load waited for the delayed read. Example: threads fails at 0 ms and
// drafts at 300 ms, yet drafts' message wins and the load takes at least 300 ms.
TEST_F(MailboxSnapshotTest, TheFirstFailureInTheFixedOrderWinsAfterEveryReadEnded) {
    gateway.setRows(QStringLiteral("gmail_threads"),
                    {threadRow(QStringLiteral("t1"), minutesBefore(1))});
    const FailureOrderCase cases[] = {
        {"threads fails fast, drafts fails late",
         {{QStringLiteral("gmail_threads"), QStringLiteral("threads broke"), 0ms},
          {QStringLiteral("drafts"), QStringLiteral("drafts broke"), 300ms}},
         QStringLiteral("drafts broke"),
         300ms},
        {"threads fails fast, so no states are read",
         {{QStringLiteral("gmail_threads"), QStringLiteral("threads broke"), 0ms},
          {QStringLiteral("thread_state"), QStringLiteral("states broke"), 0ms}},
         QStringLiteral("threads broke"),
         0ms},
        {"messages fails fast, states fails late",
         {{QStringLiteral("gmail_messages"), QStringLiteral("messages broke"), 0ms},
          {QStringLiteral("thread_state"), QStringLiteral("states broke"), 300ms}},
         QStringLiteral("states broke"),
         300ms},
        {"accounts fails before messages does",
         {{QStringLiteral("linked_accounts"), QStringLiteral("accounts broke"), 0ms},
          {QStringLiteral("gmail_messages"), QStringLiteral("messages broke"), 150ms}},
         QStringLiteral("messages broke"),
         150ms},
        {"drafts alone fails",
         {{QStringLiteral("drafts"), QStringLiteral("drafts broke"), 0ms}},
         QStringLiteral("drafts broke"),
         0ms},
    };
    for (const FailureOrderCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        // The gateway keeps failures and delays from one row to the next, so every table is reset
        // first.
        for (const char *table :
             {"linked_accounts", "drafts", "gmail_messages", "thread_state", "gmail_threads"}) {
            gateway.clearFailure(QString::fromLatin1(table));
            gateway.delayTable(QString::fromLatin1(table), 0ms);
        }
        for (const auto &[table, failure, delay] : entry.tables) {
            // Each failing table answers 500 with its own message.
            if (failure)
                gateway.failTable(table, gatewayError(500, QStringLiteral("XX000"), *failure));
            gateway.delayTable(table, delay);
        }
        QElapsedTimer clock;
        clock.start();
        try {
            awaitTask(client->loadMailboxSnapshot());
            ADD_FAILURE() << "no error";
        } catch (const PostgrestError &error) {
            EXPECT_EQ(error.message(), entry.expectedMessage);
        }
        // elapsed() is in milliseconds, the same unit as the bound's count().
        EXPECT_GE(clock.elapsed(), entry.endsNoSoonerThan.count());
    }
}

TEST_F(MailboxSnapshotTest, AFailureCancelsTheReadsStillRunning) {
    // This read would never be answered; only cancelling it lets the load end.
    gateway.setRows(QStringLiteral("gmail_threads"),
                    {threadRow(QStringLiteral("t1"), minutesBefore(1))});
    // The messages read is never answered.
    gateway.failTable(QStringLiteral("gmail_messages"), FakeHttpReply::never());
    gateway.failTable(QStringLiteral("thread_state"),
                      gatewayError(401, QStringLiteral("PGRST303"), QStringLiteral("JWT expired")));
    try {
        awaitTask(client->loadMailboxSnapshot());
        ADD_FAILURE() << "no error";
    } catch (const PostgrestError &error) {
        EXPECT_EQ(error.status(), 401);
        // describe() of a PostgrestError gives the gateway's message.
        EXPECT_EQ(describe(error), QStringLiteral("JWT expired"));
    }
}

TEST_F(MailboxSnapshotTest, FailsUnconfiguredWithoutARequest) {
    const auto unconfigured = unconfiguredClient();
    try {
        awaitTask(unconfigured->loadMailboxSnapshot());
        ADD_FAILURE() << "no error";
    } catch (const DesktopError &error) {
        EXPECT_EQ(error.kind(), DesktopError::Kind::missingConfiguration);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Supabase is not configured."));
    }
    // The missing configuration is found before any request is sent.
    EXPECT_EQ(gateway.server().requestCount(), 0);
}

} // namespace mailbox_snapshot_test
