#include "BackendDataFixture.h"

#include "services/DesktopError.h"
#include "services/rest/PostgrestError.h"

#include <QJsonArray>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace thread_search_test {

class ThreadSearchTest : public BackendDataFixture {
protected:
    // `count` threads whose subject holds `word`, the newest first, one minute apart.
    void addThreads(int count, const QString &word,
                    const QString &accountID = QStringLiteral("acc-1")) {
        for (int index = 0; index < count; ++index) {
            QJsonObject row = threadRow(QStringLiteral("%1-%2").arg(word).arg(index),
                                        minutesBefore(index + 1), accountID);
            row.insert(QStringLiteral("subject"),
                       QStringLiteral("About %1 number %2").arg(word).arg(index));
            gateway.addRow(QStringLiteral("gmail_threads"), row);
        }
    }

    QJsonObject lastSearchArguments() {
        return gateway.requestsTo(QStringLiteral("rpc/search_threads"))
            .last()
            .jsonBody()
            .toObject();
    }
};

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

TEST_F(ThreadSearchTest, AFullPageHasACursorEvenWhenNothingFollows) {
    struct Case {
        int threads;
        bool cursor;
    };
    for (const Case entry : {Case{25, true}, Case{24, false}, Case{0, false}}) {
        SCOPED_TRACE(entry.threads);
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

TEST_F(ThreadSearchTest, ThreadMessagesComeOldestFirstForThatThreadOnly) {
    const QString threadID = QStringLiteral("t+1&x#y,z");
    gateway.setRows(
        QStringLiteral("gmail_messages"),
        {messageRow(QStringLiteral("late"), threadID, minutesBefore(1)),
         messageRow(QStringLiteral("early"), threadID, minutesBefore(90)),
         messageRow(QStringLiteral("elsewhere"), QStringLiteral("t2"), minutesBefore(50))});

    const QList<ThreadMessage> messages = awaitTask(client->fetchMessagesPage(threadID, 0, 100));

    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].id, QStringLiteral("early"));
    EXPECT_EQ(messages[1].id, QStringLiteral("late"));
    const FakeHttpRequest sent = gateway.requestsTo(QStringLiteral("gmail_messages")).last();
    EXPECT_EQ(sent.rawQuery.toStdString(),
              "select=%2A&thread_id=eq.t%2B1%26x%23y%2Cz&order=sent_at.asc.nullslast%2Cid.asc."
              "nullslast&limit=100&offset=0");
    EXPECT_TRUE(
        awaitTask(client->fetchMessagesPage(QStringLiteral("no-such-thread"), 0, 100)).isEmpty());
}

TEST_F(ThreadSearchTest, PagesOfAThreadsMessagesNeitherSkipNorRepeatMessagesSentAtOnce) {
    // Seven messages, four of them sent in the same minute: pages of two read each once.
    QList<QJsonObject> rows;
    for (const char *id : {"m5", "m1", "m3", "m0", "m6", "m2", "m4"}) {
        const int number = QByteArray(id).mid(1).toInt();
        rows.append(messageRow(QString::fromLatin1(id), QStringLiteral("t1"),
                               minutesBefore(number < 4 ? 30 : 10 - number)));
    }
    gateway.setRows(QStringLiteral("gmail_messages"), rows);
    QStringList read;
    for (qint64 offset = 0;; offset += 2) {
        const QList<ThreadMessage> page =
            awaitTask(client->fetchMessagesPage(QStringLiteral("t1"), offset, 2));
        for (const ThreadMessage &message : page)
            read.append(message.id);
        if (page.size() < 2)
            break;
    }
    EXPECT_EQ(read, (QStringList{"m0", "m1", "m2", "m3", "m4", "m5", "m6"}));
}

TEST_F(ThreadSearchTest, APageLostWithItsConnectionIsSentOnce) {
    // Sent again by the HTTP stack, a page that broke the connection would go out three times.
    gateway.failTable(QStringLiteral("gmail_messages"), FakeHttpReply::dropConnection());
    try {
        awaitTask(client->fetchMessagesPage(QStringLiteral("t1"), 0, 100));
        ADD_FAILURE() << "the read succeeded";
    } catch (const std::exception &error) {
        EXPECT_EQ(describe(error), QStringLiteral("The network connection was lost."));
    }
    EXPECT_EQ(gateway.requestsTo(QStringLiteral("gmail_messages")).size(), 1);
}

TEST_F(ThreadSearchTest, BothFailUnconfiguredWithoutARequest) {
    const auto unconfigured = unconfiguredClient();
    EXPECT_THROW(awaitTask(unconfigured->searchThreads(QStringLiteral("x"), QStringLiteral("all"),
                                                       std::nullopt)),
                 DesktopError);
    EXPECT_THROW(awaitTask(unconfigured->fetchMessagesPage(QStringLiteral("t1"), 0, 100)),
                 DesktopError);
    EXPECT_EQ(gateway.server().requestCount(), 0);
}

} // namespace thread_search_test
