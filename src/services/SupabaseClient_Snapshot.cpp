#include "services/SupabaseClient.h"

#include "services/MailboxSnapshotBuilder.h"

#include <array>

namespace kestrevale {

namespace {

struct SnapshotReads {
    QCoro::Task<QJsonValue> accounts;
    QCoro::Task<QJsonValue> drafts;
    QCoro::Task<QJsonValue> messages;
    QCoro::Task<QJsonValue> states;
    QCoro::Task<QJsonValue> threads;
};

// Sends all five at once; ordered reads put rows without a value last in either direction.
SnapshotReads startSnapshotReads(const PostgrestClient &rest,
                                 const PostgrestCancellation &cancellation) {
    SnapshotReads reads;
    reads.accounts =
        rest.select(PostgrestQuery(QStringLiteral("linked_accounts"))
                        .select(QStringLiteral("*"))
                        .order(QStringLiteral("account_order"), SortDirection::ascending),
                    cancellation);
    reads.drafts = rest.select(PostgrestQuery(QStringLiteral("drafts"))
                                   .select(QStringLiteral("*"))
                                   .order(QStringLiteral("updated_at"), SortDirection::descending),
                               cancellation);
    reads.messages = rest.select(PostgrestQuery(QStringLiteral("gmail_messages"))
                                     .select(QStringLiteral("*"))
                                     .order(QStringLiteral("sent_at"), SortDirection::descending)
                                     .limit(200),
                                 cancellation);
    // A user has a state row for every thread ever touched, far more than one reply holds:
    // read in pages, in the order of the table's unique key so that no row is skipped.
    reads.states = rest.selectAll(PostgrestQuery(QStringLiteral("thread_state"))
                                      .select(QStringLiteral("*"))
                                      .order(QStringLiteral("thread_id"), SortDirection::ascending)
                                      .order(QStringLiteral("user_id"), SortDirection::ascending),
                                  PostgrestClient::defaultPageSize, cancellation);
    reads.threads =
        rest.select(PostgrestQuery(QStringLiteral("gmail_threads"))
                        .select(QStringLiteral("*"))
                        .order(QStringLiteral("last_message_at"), SortDirection::descending)
                        .limit(100),
                    cancellation);
    return reads;
}

} // namespace

QCoro::Task<MailboxSnapshot> SupabaseClient::loadMailboxSnapshot() const {
    const PostgrestClient &rest = requireClient().rest();
    const PostgrestCancellation cancellation;
    SnapshotReads reads = startSnapshotReads(rest, cancellation);

    // Results are taken in this fixed order whatever order the reads end in, so the error a
    // caller sees does not depend on timing.
    using Step = void (MailboxSnapshotBuilder::*)(const QJsonValue &);
    const std::array<std::pair<QCoro::Task<QJsonValue> *, Step>, 5> steps{{
        {&reads.states, &MailboxSnapshotBuilder::takeStates},
        {&reads.messages, &MailboxSnapshotBuilder::takeMessages},
        {&reads.accounts, &MailboxSnapshotBuilder::takeAccounts},
        {&reads.drafts, &MailboxSnapshotBuilder::takeDrafts},
        {&reads.threads, &MailboxSnapshotBuilder::takeThreads},
    }};
    MailboxSnapshotBuilder builder;
    std::exception_ptr failure;
    std::size_t taken = 0;
    for (; taken < steps.size(); ++taken) {
        try {
            const QJsonValue reply = co_await *steps[taken].first;
            (builder.*steps[taken].second)(reply);
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    if (failure) {
        // The snapshot is lost anyway: stop the reads still running, and let every one end
        // before throwing so that none outlives the load.
        cancellation.cancel();
        for (std::size_t rest = taken + 1; rest < steps.size(); ++rest) {
            try {
                co_await *steps[rest].first;
            } catch (...) {
                // Only the first failure in the fixed order is reported.
            }
        }
        std::rethrow_exception(failure);
    }
    co_return builder.take();
}

} // namespace kestrevale
