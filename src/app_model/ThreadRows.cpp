/*
 * Holds the row pointers of a thread list over records the rows keep themselves, and copies those
 * records back out in row order.
 */
#include "app_model/ThreadRows.h"

namespace kestrevale {

ThreadRows::ThreadRows(QList<ThreadSummary> threads) : source_(std::move(threads)) {
    rows_.reserve(size_t(source_.size()));
    // Iterating the held list as const keeps it from detaching, so each pointer points into the
    // very data the rows hold.
    for (const ThreadSummary &thread : std::as_const(source_))
        rows_.push_back(&thread);
}

ThreadRows::ThreadRows(QList<ThreadSummary> source, QHash<QString, ThreadSummary> overrides,
                       std::vector<const ThreadSummary *> rows)
    : source_(std::move(source)), overrides_(std::move(overrides)), rows_(std::move(rows)) {}

QList<ThreadSummary> ThreadRows::toList() const {
    QList<ThreadSummary> threads;
    threads.reserve(size());
    for (const ThreadSummary *thread : rows_)
        threads.append(*thread);
    return threads;
}

} // namespace kestrevale
