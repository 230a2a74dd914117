#include "services/rest/SupabaseClient.h"

#include "services/rest/MailboxSnapshotBuilder.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>

namespace kestrevale {

namespace {

// The threads, and the state rows of just those threads: a user has a state row for every
// thread ever touched, and reading them all made every refresh as slow as the table is long.
struct ThreadsAndStates {
    QJsonValue threads;
    // Unset when the threads read failed, so there were no ids to ask for.
    std::optional<QJsonValue> states;
    std::exception_ptr threadsFailure;
    std::exception_ptr statesFailure;
};

QStringList threadIDsOf(const QJsonValue &threads) {
    // Rows that are not well formed fail the threads' own decoding later; here they ask for
    // nothing.
    QStringList ids;
    const QJsonArray rows = threads.toArray();
    ids.reserve(rows.size());
    for (const QJsonValue &row : rows) {
        const QJsonValue id = row.toObject().value(QLatin1String("id"));
        if (id.isString())
            ids.append(id.toString());
    }
    ids.removeDuplicates();
    return ids;
}

// Never throws: each read's failure is kept for the fixed order of the results.
QCoro::Task<ThreadsAndStates> readThreadsThenStates(const PostgrestClient &rest,
                                                    PostgrestCancellation cancellation) {
    ThreadsAndStates result;
    try {
        result.threads = co_await rest.select(
            PostgrestQuery(QStringLiteral("gmail_threads"))
                .select(QStringLiteral("*"))
                .order(QStringLiteral("last_message_at"), SortDirection::descending)
                .limit(100),
            cancellation, ReplySizeLimit::snapshotBytes);
    } catch (...) {
        result.threadsFailure = std::current_exception();
        co_return result;
    }
    const QStringList ids = threadIDsOf(result.threads);
    if (ids.isEmpty()) {
        result.states = QJsonValue(QJsonArray());
        co_return result;
    }
    try {
        // Still read in pages, in the order of the table's unique key, should the gateway's row
        // cap ever be lower than the threads asked for.
        result.states = co_await rest.selectAll(
            PostgrestQuery(QStringLiteral("thread_state"))
                .select(QStringLiteral("*"))
                .in(QStringLiteral("thread_id"), ids)
                .order(QStringLiteral("thread_id"), SortDirection::ascending)
                .order(QStringLiteral("user_id"), SortDirection::ascending),
            PostgrestClient::defaultPageSize, cancellation, ReplySizeLimit::snapshotBytes);
    } catch (...) {
        result.statesFailure = std::current_exception();
    }
    co_return result;
}

} // namespace

QCoro::Task<MailboxSnapshot> SupabaseClient::loadMailboxSnapshot() const {
    const PostgrestClient &rest = requireClient().rest();
    const PostgrestCancellation cancellation;
    const qint64 cap = ReplySizeLimit::snapshotBytes;
    // All at once; ordered reads put rows without a value last in either direction.
    QCoro::Task<QJsonValue> accounts =
        rest.select(PostgrestQuery(QStringLiteral("linked_accounts"))
                        .select(QStringLiteral("*"))
                        .order(QStringLiteral("account_order"), SortDirection::ascending),
                    cancellation, cap);
    QCoro::Task<QJsonValue> drafts =
        rest.select(PostgrestQuery(QStringLiteral("drafts"))
                        .select(QStringLiteral("*"))
                        .order(QStringLiteral("updated_at"), SortDirection::descending),
                    cancellation, cap);
    QCoro::Task<QJsonValue> messages =
        rest.select(PostgrestQuery(QStringLiteral("gmail_messages"))
                        .select(QStringLiteral("*"))
                        .order(QStringLiteral("sent_at"), SortDirection::descending)
                        .limit(200),
                    cancellation, cap);
    QCoro::Task<ThreadsAndStates> threadsAndStates = readThreadsThenStates(rest, cancellation);

    // Results are taken in a fixed order (states, messages, accounts, drafts, threads) whatever
    // order the reads end in, so the error a caller sees does not depend on timing. Once one
    // fails the snapshot is lost: the reads still running are stopped, and every one ends before
    // the error is thrown so that none outlives the load.
    MailboxSnapshotBuilder builder;
    std::exception_ptr failure;
    const auto fail = [&failure, &cancellation](std::exception_ptr error) {
        if (failure)
            return;
        failure = std::move(error);
        cancellation.cancel();
    };

    const ThreadsAndStates read = co_await threadsAndStates;
    if (read.statesFailure) {
        fail(read.statesFailure);
    } else if (read.states) {
        try {
            builder.takeStates(*read.states);
        } catch (...) {
            fail(std::current_exception());
        }
    }
    using Step = void (MailboxSnapshotBuilder::*)(const QJsonValue &);
    const std::array<std::pair<QCoro::Task<QJsonValue> *, Step>, 3> steps{{
        {&messages, &MailboxSnapshotBuilder::takeMessages},
        {&accounts, &MailboxSnapshotBuilder::takeAccounts},
        {&drafts, &MailboxSnapshotBuilder::takeDrafts},
    }};
    for (const auto &[task, step] : steps) {
        try {
            const QJsonValue reply = co_await *task;
            if (!failure)
                (builder.*step)(reply);
        } catch (...) {
            // Only the first failure in the fixed order is reported.
            fail(std::current_exception());
        }
    }
    if (!failure && read.threadsFailure)
        fail(read.threadsFailure);
    if (!failure) {
        try {
            builder.takeThreads(read.threads);
        } catch (...) {
            fail(std::current_exception());
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return builder.take();
}

} // namespace kestrevale
