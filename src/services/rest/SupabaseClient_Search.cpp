/*
 * Reads threads and messages from the backend. searchThreads calls the search_threads function and
 * turns its rows into one page with a cursor. The message reads share one query in reading order,
 * which readAfter narrows to the messages past a key and a limit then caps. fetchMessages chains
 * such pages until a short one arrives.
 */
#include "services/rest/SupabaseClient.h"

#include "services/rest/GmailMessageRow.h"
#include "services/rest/SearchThreadsParams.h"
#include "services/rest/SearchThreadsRPCRow.h"

#include <QJsonArray>

namespace kestrevale {

namespace {

QJsonObject searchArguments(const QString &query, const QString &accountID,
                            const std::optional<QString> &cursor) {
    // Only the exact text "all" means every account; anything else names one account.
    std::optional<QStringList> accounts;
    // For example, "all" leaves accountIDs unset, while "acct-1", "All" or an empty string each
    // become a one-element list.
    if (accountID != QLatin1StringView("all"))
        accounts = QStringList{accountID};
    return encodeJson(SearchThreadsParams{
                          .accountIDs = accounts,
                          .lastSeen = cursor,
                          .pageLimit = ThreadSearchPage::pageSize,
                          .searchTerm = query,
                      })
        .toObject();
}

ThreadSearchPage searchPage(const QJsonValue &reply) {
    ThreadSearchPage page;
    // Rows are appended in reply order, so the last one is the one that sets the cursor.
    for (const SearchThreadsRPCRow &row : decodeRows<SearchThreadsRPCRow>(reply))
        page.threads.append(row.threadSummary());
    // A full page may be the last one; the next call then comes back empty without a cursor.
    if (page.threads.size() >= ThreadSearchPage::pageSize)
        page.nextCursor = page.threads.last().lastMessageAt;
    // When the page holds pageSize rows or more, the cursor is the last thread's lastMessageAt,
    // which goes back as last_seen on the next call; fewer rows leave nextCursor unset.
    return page;
}

const QString sentAtColumn = QStringLiteral("sent_at");
const QString idColumn = QStringLiteral("id");

// A thread's messages in reading order: by time, those without one last, then by identifier.
PostgrestQuery threadMessagesQuery(const QString &threadID, const QString &columns) {
    // Sorting sent_at ascending puts messages without a time last, as Postgres orders nulls by
    // default; id breaks ties, so the order is total and a key marks exactly one place.
    return PostgrestQuery(QStringLiteral("gmail_messages"))
        .select(columns)
        .eq(QStringLiteral("thread_id"), threadID)
        .order(sentAtColumn, SortDirection::ascending)
        .order(idColumn, SortDirection::ascending);
}

// Only the messages after `after` in that order. A message with a time is followed by the later
// times, then by its equals in time with a greater identifier, then by every message without a
// time; one without a time only by those without one with a greater identifier.
PostgrestQuery &readAfter(PostgrestQuery &query, const std::optional<MessageKey> &after) {
    if (!after)
        return query;
    // For example, after {no time, id "m5"} only timeless messages with an id greater than "m5"
    // remain.
    if (!after->sentAt)
        return query.isNull(sentAtColumn).gt(idColumn, after->id);
    // For example, after {time T, id "m5"} the OR filter keeps later times, then time T with an id
    // above "m5", then every timeless message.
    return query.anyOf({
        PostgrestQuery::condition(sentAtColumn, QStringLiteral("gt"), *after->sentAt),
        PostgrestQuery::allOf(
            {PostgrestQuery::condition(sentAtColumn, QStringLiteral("eq"), *after->sentAt),
             PostgrestQuery::condition(idColumn, QStringLiteral("gt"), after->id)}),
        PostgrestQuery::nullCondition(sentAtColumn),
    });
}

PostgrestQuery threadMessagesPageQuery(const QString &threadID, const QString &columns,
                                       const std::optional<MessageKey> &after, qint64 limit) {
    // readAfter takes a non-const reference and changes the query in place, so a named local is
    // needed here.
    PostgrestQuery query = threadMessagesQuery(threadID, columns);
    return readAfter(query, after).limit(limit);
}

QList<ThreadMessage> threadMessages(const QJsonValue &reply) {
    QList<ThreadMessage> messages;
    for (const GmailMessageRow &row : decodeRows<GmailMessageRow>(reply))
        messages.append(row.threadMessage());
    return messages;
}

} // namespace

QCoro::Task<ThreadSearchPage> SupabaseClient::searchThreads(QString query, QString accountID,
                                                            std::optional<QString> cursor) const {
    const PostgrestClient &rest = requireClient().rest();
    const QJsonValue reply = co_await rest.rpc(QString::fromLatin1("search_threads"),
                                               searchArguments(query, accountID, cursor));
    co_return searchPage(reply);
}

QCoro::Task<QList<ThreadMessage>> SupabaseClient::fetchMessages(QString threadID) const {
    // Pages of the gateway's row cap: it would cut one longer reply short without saying so.
    constexpr qint64 pageSize = PostgrestClient::defaultPageSize;
    QList<ThreadMessage> messages;
    std::optional<MessageKey> after;
    for (;;) {
        QList<ThreadMessage> page = co_await fetchMessagesPage(threadID, after, pageSize);
        // A page shorter than pageSize ends the loop. For example, a thread of exactly pageSize
        // messages takes two reads, the second one empty, and an empty thread takes one.
        const bool last = page.size() < pageSize;
        if (!page.isEmpty())
            after = MessageKey::of(page.constLast());
        messages.append(std::move(page));
        if (last)
            co_return messages;
    }
}

QCoro::Task<QList<ThreadMessage>> SupabaseClient::fetchMessagesPage(QString threadID,
                                                                    std::optional<MessageKey> after,
                                                                    qint64 limit) const {
    const PostgrestClient &rest = requireClient().rest();
    // No cancellation is given, the reply is held to the default byte cap, and "*" fetches whole
    // rows.
    const QJsonValue reply =
        co_await rest.select(threadMessagesPageQuery(threadID, QStringLiteral("*"), after, limit),
                             {}, ReplySizeLimit::defaultBytes, true);
    co_return threadMessages(reply);
}

QCoro::Task<QList<MessageKey>> SupabaseClient::fetchMessageKeys(QString threadID,
                                                                std::optional<MessageKey> after,
                                                                qint64 limit) const {
    const PostgrestClient &rest = requireClient().rest();
    const QJsonValue reply = co_await rest.select(
        threadMessagesPageQuery(threadID, QStringLiteral("id,sent_at"), after, limit), {},
        ReplySizeLimit::defaultBytes, true);
    // A reply that is not a JSON array is reported through json::failType as a type error at the
    // root.
    if (!reply.isArray())
        json::failType(QString(), "a list", reply);
    QList<MessageKey> keys;
    const QJsonArray rows = reply.toArray();
    keys.reserve(rows.size());
    const JsonPath root;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        // Each row's path is its index under the root, so a decoding failure points at that row.
        const JsonObjectReader row(rows.at(index), root.child(index));
        // A null or absent sent_at gives a key without a time, which readAfter places in the
        // timeless tail.
        keys.append(MessageKey{.sentAt = row.optional<QString>("sent_at"),
                               .id = row.required<QString>("id")});
    }
    co_return keys;
}

QCoro::Task<QList<ThreadMessage>> SupabaseClient::fetchMessagesWithIDs(QString threadID,
                                                                       QStringList ids) const {
    const PostgrestClient &rest = requireClient().rest();
    // The in filter keeps only the listed ids this thread still holds; ids no longer present are
    // simply absent, and the result keeps reading order.
    const QJsonValue reply =
        co_await rest.select(threadMessagesQuery(threadID, QStringLiteral("*")).in(idColumn, ids),
                             {}, ReplySizeLimit::defaultBytes, true);
    co_return threadMessages(reply);
}

} // namespace kestrevale
