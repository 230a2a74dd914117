/*
 * Tests thread search and message reading against the fake gateway from BackendDataFixture. Search
 * goes through the rpc/search_threads function with a page limit of 25, a search term, an optional
 * last_seen cursor and optional account_ids. Message reads query gmail_messages ordered by sent_at
 * and then id, with missing times last. readInPages drives the keyed page reads until a short
 * page, so tests can prove that paging neither skips nor repeats rows, even while rows change
 * between pages. Other tests check row mapping defaults, error pass-through, one attempt after a
 * dropped connection, and unconfigured clients that send nothing.
 */
#include "BackendDataFixture.h"
#include "services/DesktopError.h"
#include "services/rest/PostgrestError.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <type_traits>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace thread_search_test {

class ThreadSearchTest : public BackendDataFixture {
protected:
    // `count` threads whose subject holds `word`, the newest first, one minute apart.
    void addThreads(int count, const QString &word,
                    const QString &accountID = QStringLiteral("acc-1")) {
        for (int index = 0; index < count; ++index) {
            // Ids and times follow the index: "budget-0" is one minute old and "budget-1" two
            // minutes old, so index 0 is the newest.
            QJsonObject row = threadRow(QStringLiteral("%1-%2").arg(word).arg(index),
                                        minutesBefore(index + 1), accountID);
            row.insert(QStringLiteral("subject"),
                       QStringLiteral("About %1 number %2").arg(word).arg(index));
            gateway.addRow(QStringLiteral("gmail_threads"), row);
        }
    }

    // Returns the JSON body of the most recent search call; at least one search must have been
    // made, since last() on an empty list is undefined.
    QJsonObject lastSearchArguments() {
        return gateway.requestsTo(QStringLiteral("rpc/search_threads"))
            .last()
            .jsonBody()
            .toObject();
    }
};

// 60 matching threads among 65 come back as 25, 25 and 10. The first call sends only page_limit
// and search_term; each cursor is the last thread's lastMessageAt, sent back as last_seen; the
// short third page has no cursor; all 60 ids are distinct.
TEST_F(ThreadSearchTest, PagesThroughSixtyThreadsInThreeCalls) {
    addThreads(60, QStringLiteral("budget"));
    addThreads(5, QStringLiteral("holiday"));

    const ThreadSearchPage first = awaitTask(
        client->searchThreads(QStringLiteral("budget"), QStringLiteral("all"), std::nullopt));
    EXPECT_EQ(lastSearchArguments(),
              (QJsonObject{{QStringLiteral("page_limit"), 25},
                           {QStringLiteral("search_term"), QStringLiteral("budget")}}));
    const ThreadSearchPage second = awaitTask(
        client->searchThreads(QStringLiteral("budget"), QStringLiteral("all"), first.nextCursor));
    EXPECT_EQ(lastSearchArguments().value(QStringLiteral("last_seen")).toString(),
              *first.nextCursor);
    const ThreadSearchPage third = awaitTask(
        client->searchThreads(QStringLiteral("budget"), QStringLiteral("all"), second.nextCursor));

    ASSERT_EQ(first.threads.size(), 25);
    ASSERT_EQ(second.threads.size(), 25);
    ASSERT_EQ(third.threads.size(), 10);
    EXPECT_EQ(first.nextCursor, first.threads.last().lastMessageAt);
    EXPECT_EQ(second.nextCursor, second.threads.last().lastMessageAt);
    EXPECT_EQ(third.nextCursor, std::nullopt);
    QSet<QString> seen;
    for (const ThreadSearchPage *page : {&first, &second, &third}) {
        for (const ThreadSummary &thread : page->threads)
            seen.insert(thread.id);
    }
    EXPECT_EQ(seen.size(), 60);
    EXPECT_EQ(gateway.requestsTo(QStringLiteral("rpc/search_threads")).size(), 3);
}

// A cursor appears exactly when a page is full. With 25 rows the follow-up page is empty and
// cursorless; with 24 or 0 rows there is none. The empty search term matches every row.
TEST_F(ThreadSearchTest, AFullPageHasACursorEvenWhenNothingFollows) {
    struct Case {
        int threads;
        bool cursor;
    };
    for (const Case entry : {Case{25, true}, Case{24, false}, Case{0, false}}) {
        SCOPED_TRACE(entry.threads);
        // The rows are cleared on each pass so the count of threads is exactly the case's.
        gateway.setRows(QStringLiteral("gmail_threads"), {});
        addThreads(entry.threads, QStringLiteral("x"));
        const ThreadSearchPage page =
            awaitTask(client->searchThreads(QString(), QStringLiteral("all"), std::nullopt));
        EXPECT_EQ(page.threads.size(), entry.threads);
        EXPECT_EQ(page.nextCursor.has_value(), entry.cursor);
        if (page.nextCursor) {
            const ThreadSearchPage next =
                awaitTask(client->searchThreads(QString(), QStringLiteral("all"), page.nextCursor));
            EXPECT_TRUE(next.threads.isEmpty());
            EXPECT_EQ(next.nextCursor, std::nullopt);
        }
    }
}

// Only the exact text "all" omits account_ids. "All" and " all" are sent as a one-element array
// and match nothing, while "acc-2" returns its three threads.
TEST_F(ThreadSearchTest, OnlyTheExactTextAllSearchesEveryAccount) {
    struct Case {
        QString accountID;
        std::optional<QJsonArray> sent;
    };
    const Case cases[] = {
        {QStringLiteral("all"), std::nullopt},
        {QStringLiteral("All"), QJsonArray{QStringLiteral("All")}},
        {QStringLiteral(" all"), QJsonArray{QStringLiteral(" all")}},
        {QStringLiteral("acc-2"), QJsonArray{QStringLiteral("acc-2")}},
    };
    addThreads(2, QStringLiteral("first"), QStringLiteral("acc-1"));
    addThreads(3, QStringLiteral("second"), QStringLiteral("acc-2"));
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.accountID.toStdString());
        const ThreadSearchPage page =
            awaitTask(client->searchThreads(QString(), entry.accountID, std::nullopt));
        const QJsonObject sent = lastSearchArguments();
        EXPECT_EQ(sent.contains(QStringLiteral("account_ids")), entry.sent.has_value());
        if (entry.sent) {
            EXPECT_EQ(sent.value(QStringLiteral("account_ids")).toArray(), *entry.sent);
        }
        EXPECT_EQ(page.threads.size(), entry.accountID == QStringLiteral("all")     ? 5
                                       : entry.accountID == QStringLiteral("acc-2") ? 3
                                                                                    : 0);
    }
}

// Terms with query-special characters, non-ASCII text, surrounding spaces or no text reach the
// function verbatim in the JSON body; each row's subject contains the term, so each search finds
// one thread.
TEST_F(ThreadSearchTest, TermsTravelIntact) {
    const QString terms[] = {QStringLiteral("Q&A"),        QStringLiteral("C++ review"),
                             QStringLiteral("#launch"),    QStringLiteral("Grüße aus Köln 日本"),
                             QStringLiteral("  spaced  "), QString()};
    for (const QString &term : terms) {
        SCOPED_TRACE(term.toStdString());
        gateway.setRows(QStringLiteral("gmail_threads"), {});
        QJsonObject row = threadRow(QStringLiteral("t1"), minutesBefore(1));
        row.insert(QStringLiteral("subject"),
                   QStringLiteral("Re: ") + term + QStringLiteral(" notes"));
        gateway.addRow(QStringLiteral("gmail_threads"), row);
        const ThreadSearchPage page =
            awaitTask(client->searchThreads(term, QStringLiteral("all"), std::nullopt));
        EXPECT_EQ(lastSearchArguments().value(QStringLiteral("search_term")).toString(), term);
        EXPECT_EQ(page.threads.size(), 1);
    }
}

// A missing subject becomes "(no subject)", missing unread count and labels become 0 and empty,
// and an explicitly empty subject stays empty. The timestamp string is kept as sent. A
// thread_state row supplies triage, pin and snooze; without one, a thread is pending and unpinned.
TEST_F(ThreadSearchTest, RowsMapToThreadsByTheirThreadIdentifier) {
    QJsonObject row =
        threadRow(QStringLiteral("t1"), QStringLiteral("2026-03-01T10:00:00.123456+00:00"));
    row.remove(QStringLiteral("subject"));
    row.remove(QStringLiteral("unread_count"));
    row.remove(QStringLiteral("label_ids"));
    gateway.addRow(QStringLiteral("gmail_threads"), row);
    QJsonObject empty = threadRow(QStringLiteral("t2"), minutesBefore(600));
    empty.insert(QStringLiteral("subject"), QString());
    gateway.addRow(QStringLiteral("gmail_threads"), empty);
    QJsonObject state = stateRow(QStringLiteral("t1"), QStringLiteral("waiting"), true);
    state.insert(QStringLiteral("snoozed_until"), QStringLiteral("2026-03-02T09:00:00+02:00"));
    gateway.addRow(QStringLiteral("thread_state"), state);

    const ThreadSearchPage page =
        awaitTask(client->searchThreads(QString(), QStringLiteral("all"), std::nullopt));

    ASSERT_EQ(page.threads.size(), 2);
    const ThreadSummary &mapped = page.threads.first();
    EXPECT_EQ(mapped.id, QStringLiteral("t1"));
    EXPECT_EQ(mapped.subject, QStringLiteral("(no subject)"));
    EXPECT_EQ(mapped.unreadCount, 0);
    EXPECT_TRUE(mapped.labels.isEmpty());
    EXPECT_EQ(mapped.lastMessageAt, QStringLiteral("2026-03-01T10:00:00.123456+00:00"));
    EXPECT_EQ(mapped.triageStatus, TriageStatus::waiting);
    EXPECT_TRUE(mapped.pinned);
    EXPECT_EQ(mapped.snoozedUntil, QStringLiteral("2026-03-02T09:00:00+02:00"));
    EXPECT_EQ(page.threads[1].subject, QString());
    EXPECT_EQ(page.threads[1].triageStatus, TriageStatus::pending);
    EXPECT_FALSE(page.threads[1].pinned);
}

// A PostgREST error from the function reaches the caller as a PostgrestError with its code intact.
TEST_F(ThreadSearchTest, AFunctionThatRejectsItsArgumentsFailsTheSearch) {
    gateway.failTable(
        QStringLiteral("rpc/search_threads"),
        gatewayError(404, QStringLiteral("PGRST202"),
                     QStringLiteral("Could not find the function public.search_threads")));
    try {
        awaitTask(client->searchThreads(QStringLiteral("x"), QStringLiteral("all"), std::nullopt));
        ADD_FAILURE() << "no error";
    } catch (const PostgrestError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("PGRST202"));
    }
}

// The thread id's "+", "&", "#" and "," are percent-encoded inside the eq filter. The list is
// ordered oldest first and excludes other threads; an unknown thread gives an empty list.
TEST_F(ThreadSearchTest, ThreadMessagesComeOldestFirstForThatThreadOnly) {
    const QString threadID = QStringLiteral("t+1&x#y,z");
    gateway.setRows(
        QStringLiteral("gmail_messages"),
        {messageRow(QStringLiteral("late"), threadID, minutesBefore(1)),
         messageRow(QStringLiteral("early"), threadID, minutesBefore(90)),
         messageRow(QStringLiteral("elsewhere"), QStringLiteral("t2"), minutesBefore(50))});

    const QList<ThreadMessage> messages =
        awaitTask(client->fetchMessagesPage(threadID, std::nullopt, 100));

    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].id, QStringLiteral("early"));
    EXPECT_EQ(messages[1].id, QStringLiteral("late"));
    const FakeHttpRequest sent = gateway.requestsTo(QStringLiteral("gmail_messages")).last();
    EXPECT_EQ(sent.rawQuery.toStdString(),
              "select=%2A&thread_id=eq.t%2B1%26x%23y%2Cz&order=sent_at.asc.nullslast%2Cid.asc."
              "nullslast&limit=100");
    EXPECT_TRUE(
        awaitTask(client->fetchMessagesPage(QStringLiteral("no-such-thread"), std::nullopt, 100))
            .isEmpty());
}

// Reads a thread's messages (or their keys) a page of `size` after another, each after the
// last key read, until a short page.
template <typename Read> QStringList readInPages(qint64 size, Read read) {
    QStringList ids;
    std::optional<MessageKey> after;
    for (;;) {
        // `after` starts empty, so the first read begins at the start of the thread.
        const auto page = read(after, size);
        for (const auto &item : page)
            ids.append(item.id);
        // A full page always triggers one more read, which may come back empty: 9 items in pages
        // of 3 take four reads, 3+3+3+0.
        if (page.size() < size)
            return ids;
        // Key reads already return MessageKey values; message reads turn their last message into a
        // key with MessageKey::of.
        if constexpr (std::is_same_v<std::decay_t<decltype(page.last())>, MessageKey>)
            after = page.last();
        else
            after = MessageKey::of(page.last());
    }
}

TEST_F(ThreadSearchTest, PagesOfAThreadsMessagesNeitherSkipNorRepeatMessagesSentAtOnce) {
    // Seven messages, four of them sent in the same minute, two without a time: pages of two
    // read each once, those without a time last.
    QList<QJsonObject> rows;
    // m0 to m3 share a time 30 minutes back, and m4, m5 and m6 are 6, 5 and 4 minutes back. n7 and
    // n8 lose their time, so the expected order is m0–m6 by time and then id, followed by n7 and
    // n8 by id.
    for (const char *id : {"m5", "m1", "n8", "m3", "m0", "m6", "m2", "n7", "m4"}) {
        // Numeric part after the first letter: "m5" gives 5 and "n8" gives 8.
        const int number = QByteArray(id).mid(1).toInt();
        rows.append(messageRow(QString::fromLatin1(id), QStringLiteral("t1"),
                               minutesBefore(number < 4 ? 30 : 10 - number)));
        if (id[0] == 'n')
            rows.last().insert(QStringLiteral("sent_at"), QJsonValue::Null);
    }
    gateway.setRows(QStringLiteral("gmail_messages"), rows);
    const QStringList order{"m0", "m1", "m2", "m3", "m4", "m5", "m6", "n7", "n8"};
    // Keys, and whole messages: those without a time are read as well, with none.
    for (const qint64 size : {1, 2, 3, 100}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(readInPages(size,
                              [&](const std::optional<MessageKey> &after, qint64 limit) {
                                  return awaitTask(
                                      client->fetchMessageKeys(QStringLiteral("t1"), after, limit));
                              }),
                  order);
        EXPECT_EQ(readInPages(size,
                              [&](const std::optional<MessageKey> &after, qint64 limit) {
                                  return awaitTask(client->fetchMessagesPage(QStringLiteral("t1"),
                                                                             after, limit));
                              }),
                  order);
    }
    const QList<ThreadMessage> whole = awaitTask(client->fetchMessages(QStringLiteral("t1")));
    ASSERT_EQ(whole.size(), 9);
    // The whole-thread read includes the messages without a time, whose keys carry no sentAt.
    EXPECT_FALSE(MessageKey::of(whole.at(7)).sentAt.has_value());
    EXPECT_EQ(MessageKey::of(whole.at(8)), (MessageKey{std::nullopt, QStringLiteral("n8")}));

    // The page after a key asks for what follows it in the gateway's own terms.
    QString lastTime;
    // Looks up m5's stored sent_at string so the expected filter can be built from the same text.
    for (const QJsonObject &row : std::as_const(rows)) {
        if (row.value(QStringLiteral("id")).toString() == u"m5")
            lastTime = row.value(QStringLiteral("sent_at")).toString();
    }
    const auto lastQuery = [&] {
        return QUrlQuery(QString::fromLatin1(
            gateway.requestsTo(QStringLiteral("gmail_messages")).last().rawQuery));
    };
    awaitTask(client->fetchMessagesPage(QStringLiteral("t1"),
                                        MessageKey{lastTime, QStringLiteral("m5")}, 2));
    // After key (time, m5), the next page asks for a later time, the same time with a greater id,
    // or no time, since messages without a time sort last.
    EXPECT_EQ(lastQuery().queryItemValue(QStringLiteral("or"), QUrl::FullyDecoded),
              QStringLiteral("(sent_at.gt.\"%1\",and(sent_at.eq.\"%1\",id.gt.\"m5\"),"
                             "sent_at.is.null)")
                  .arg(lastTime));
    // After one without a time, only those without one follow.
    const QList<ThreadMessage> last = awaitTask(client->fetchMessagesPage(
        QStringLiteral("t1"), MessageKey{std::nullopt, QStringLiteral("n7")}, 2));
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last.first().id, QStringLiteral("n8"));
    EXPECT_EQ(lastQuery().queryItemValue(QStringLiteral("sent_at")), QStringLiteral("is.null"));
    EXPECT_EQ(lastQuery().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded),
              QStringLiteral("gt.n7"));
}

TEST_F(ThreadSearchTest, AConversationReadWholeWhileItChangesKeepsEveryMessageThatStayed) {
    // 2,500 messages read in pages of the gateway's 1,000: between the pages one message of the
    // first page goes, an older one arrives and a newer one is added. Read by position, the
    // message after the one that went would be skipped and the one before the import repeated.
    QList<QJsonObject> rows;
    // Zero-padded ids m0000 to m2499 sort in the same order as their times, oldest first.
    for (int number = 0; number < 2500; ++number)
        rows.append(messageRow(QStringLiteral("m%1").arg(number, 4, 10, QLatin1Char('0')),
                               QStringLiteral("t1"), minutesBefore(5000 - number)));
    gateway.setRows(QStringLiteral("gmail_messages"), rows);
    int reads = 0;
    // The hook runs before every read of the table; counting reads applies the change only before
    // the second page.
    gateway.beforeEachRead(QStringLiteral("gmail_messages"), [&](const FakeHttpRequest &) {
        if (++reads != 2)
            return;
        QList<QJsonObject> changed = gateway.rows(QStringLiteral("gmail_messages"));
        changed.removeIf([](const QJsonObject &row) {
            return row.value(QStringLiteral("id")).toString() == u"m0500";
        });
        changed.append(
            messageRow(QStringLiteral("imported"), QStringLiteral("t1"), minutesBefore(9000)));
        changed.append(
            messageRow(QStringLiteral("newest"), QStringLiteral("t1"), minutesBefore(1)));
        gateway.setRows(QStringLiteral("gmail_messages"), changed);
    });

    const QList<ThreadMessage> messages = awaitTask(client->fetchMessages(QStringLiteral("t1")));

    QStringList expected;
    for (int number = 0; number < 2500; ++number)
        expected.append(QStringLiteral("m%1").arg(number, 4, 10, QLatin1Char('0')));
    expected.append(QStringLiteral("newest"));
    QStringList read;
    for (const ThreadMessage &message : messages)
        read.append(message.id);
    // The first page was read before the changes: it still holds the message that went, and
    // the import landed before it.
    EXPECT_EQ(read, expected);
    EXPECT_EQ(gateway.requestsTo(QStringLiteral("gmail_messages")).size(), 3);
}

// Ids with a comma and quotes survive the filter. "c" belongs to another thread and "gone" does
// not exist, so only two messages return, oldest first.
TEST_F(ThreadSearchTest, MessagesAreFetchedByIdentifierOnlyFromTheirThread) {
    gateway.setRows(QStringLiteral("gmail_messages"),
                    {messageRow(QStringLiteral("b"), QStringLiteral("t1"), minutesBefore(1)),
                     messageRow(QStringLiteral("a,\"x\""), QStringLiteral("t1"), minutesBefore(2)),
                     messageRow(QStringLiteral("c"), QStringLiteral("t2"), minutesBefore(3))});
    const QList<ThreadMessage> messages = awaitTask(client->fetchMessagesWithIDs(
        QStringLiteral("t1"), {QStringLiteral("b"), QStringLiteral("a,\"x\""), QStringLiteral("c"),
                               QStringLiteral("gone")}));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].id, QStringLiteral("a,\"x\""));
    EXPECT_EQ(messages[1].id, QStringLiteral("b"));
}

// A dropped connection surfaces as the network-lost message after exactly one request to the
// table.
TEST_F(ThreadSearchTest, APageLostWithItsConnectionIsSentOnce) {
    // Sent again by the HTTP stack, a page that broke the connection would go out three times.
    gateway.failTable(QStringLiteral("gmail_messages"), FakeHttpReply::dropConnection());
    try {
        awaitTask(client->fetchMessagesPage(QStringLiteral("t1"), std::nullopt, 100));
        ADD_FAILURE() << "the read succeeded";
    } catch (const std::exception &error) {
        EXPECT_EQ(describe(error), QStringLiteral("The network connection was lost."));
    }
    EXPECT_EQ(gateway.requestsTo(QStringLiteral("gmail_messages")).size(), 1);
}

// Every search and message read on an unconfigured client throws DesktopError, and the gateway
// server records no request at all.
TEST_F(ThreadSearchTest, BothFailUnconfiguredWithoutARequest) {
    const auto unconfigured = unconfiguredClient();
    EXPECT_THROW(awaitTask(unconfigured->searchThreads(QStringLiteral("x"), QStringLiteral("all"),
                                                       std::nullopt)),
                 DesktopError);
    EXPECT_THROW(
        awaitTask(unconfigured->fetchMessagesPage(QStringLiteral("t1"), std::nullopt, 100)),
        DesktopError);
    EXPECT_THROW(awaitTask(unconfigured->fetchMessages(QStringLiteral("t1"))), DesktopError);
    EXPECT_THROW(awaitTask(unconfigured->fetchMessageKeys(QStringLiteral("t1"), std::nullopt, 100)),
                 DesktopError);
    EXPECT_EQ(gateway.server().requestCount(), 0);
}

} // namespace thread_search_test
