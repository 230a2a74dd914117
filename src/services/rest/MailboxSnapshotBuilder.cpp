/*
 * Fills one MailboxSnapshot from the decoded replies of separate reads, with one take method per
 * table. States must be taken before threads, since takeThreads looks up each thread among the
 * states gathered so far. Accounts, drafts and threads replace their lists, while states and
 * messages add to what is already held.
 */
#include "services/rest/MailboxSnapshotBuilder.h"

#include "services/rest/DraftRow.h"
#include "services/rest/GmailMessageRow.h"
#include "services/rest/GmailThreadRow.h"
#include "services/rest/LinkedAccountRow.h"
#include "services/rest/PostgrestClient.h"

#include <algorithm>

namespace kestrevale {

void MailboxSnapshotBuilder::takeStates(const QJsonValue &reply) {
    // QHash::insert replaces an existing entry, so a later state row with the same threadID wins
    // over an earlier one.
    for (ThreadStateRow &row : decodeRows<ThreadStateRow>(reply)) {
        const QString threadID = row.threadID;
        states_.insert(threadID, std::move(row));
    }
}

void MailboxSnapshotBuilder::takeMessages(const QJsonValue &reply) {
    const QList<GmailMessageRow> rows = decodeRows<GmailMessageRow>(reply);
    // Rows are appended in reply order, so each thread's list keeps the order in which the reply
    // gave its messages.
    for (const GmailMessageRow &row : rows)
        snapshot_.messagesByThread[row.threadID].append(row.threadMessage());
}

void MailboxSnapshotBuilder::takeAccounts(const QJsonValue &reply) {
    const QList<LinkedAccountRow> rows = decodeRows<LinkedAccountRow>(reply);
    QList<LinkedAccount> accounts;
    accounts.reserve(rows.size());
    for (const LinkedAccountRow &row : rows)
        accounts.append(row.linkedAccount());
    // stable_sort keeps reply order among equal accountOrder values. For example, orders 2, 1, 1
    // become 1, 1, 2, with the two 1s still in their original order.
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const LinkedAccount &left, const LinkedAccount &right) {
                         return left.accountOrder < right.accountOrder;
                     });
    snapshot_.accounts = std::move(accounts);
}

void MailboxSnapshotBuilder::takeDrafts(const QJsonValue &reply) {
    const QList<DraftRow> rows = decodeRows<DraftRow>(reply);
    snapshot_.drafts.clear();
    snapshot_.drafts.reserve(rows.size());
    for (const DraftRow &row : rows)
        snapshot_.drafts.append(row.draft());
}

void MailboxSnapshotBuilder::takeThreads(const QJsonValue &reply) {
    const QList<GmailThreadRow> rows = decodeRows<GmailThreadRow>(reply);
    snapshot_.threads.clear();
    snapshot_.threads.reserve(rows.size());
    for (const GmailThreadRow &row : rows) {
        const auto state = states_.constFind(row.id);
        snapshot_.threads.append(row.threadSummary(state == states_.cend() ? nullptr : &*state));
    }
}

} // namespace kestrevale
