#include "services/rest/SupabaseClient.h"

#include "services/rest/GmailMessageRow.h"
#include "services/rest/SearchThreadsParams.h"
#include "services/rest/SearchThreadsRPCRow.h"

namespace kestrevale {

namespace {

QJsonObject searchArguments(const QString &query, const QString &accountID,
                            const std::optional<QString> &cursor) {
    // Only the exact text "all" means every account; anything else names one account.
    std::optional<QStringList> accounts;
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
    for (const SearchThreadsRPCRow &row : decodeRows<SearchThreadsRPCRow>(reply))
        page.threads.append(row.threadSummary());
    // A full page may be the last one; the next call then comes back empty without a cursor.
    if (page.threads.size() >= ThreadSearchPage::pageSize)
        page.nextCursor = page.threads.last().lastMessageAt;
    return page;
}

PostgrestQuery threadMessagesPageQuery(const QString &threadID, qint64 offset, qint64 limit) {
    return PostgrestQuery(QStringLiteral("gmail_messages"))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("thread_id"), threadID)
        .order(QStringLiteral("sent_at"), SortDirection::ascending)
        .order(QStringLiteral("id"), SortDirection::ascending)
        .limit(limit)
        .offset(offset);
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

QCoro::Task<QList<ThreadMessage>> SupabaseClient::fetchMessagesPage(QString threadID, qint64 offset,
                                                                    qint64 limit) const {
    const PostgrestClient &rest = requireClient().rest();
    const QJsonValue reply = co_await rest.select(threadMessagesPageQuery(threadID, offset, limit),
                                                  {}, ReplySizeLimit::defaultBytes, true);
    co_return threadMessages(reply);
}

} // namespace kestrevale
