#pragma once

#include "model/ThreadSummary.h"

#include <QHash>
#include <QList>

#include <memory>
#include <vector>

namespace kestrevale {

// The rows of a thread list as one derivation made them: each row refers to a record the rows
// themselves hold (shared with the containers they were drawn from, never copied), so the rows
// stay valid, and unchanged, whatever happens to those containers later. Making them costs a
// pointer per row.
class ThreadRows {
public:
    ThreadRows() = default;
    // Every record of `threads`, in order.
    explicit ThreadRows(QList<ThreadSummary> threads);
    // The records of `source` and `overrides` that `rows` point to (into their data as shared
    // here, which the caller must not edit meanwhile).
    ThreadRows(QList<ThreadSummary> source, QHash<QString, ThreadSummary> overrides,
               std::vector<const ThreadSummary *> rows);

    qsizetype size() const { return qsizetype(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    const ThreadSummary &at(qsizetype row) const { return *rows_[size_t(row)]; }
    // A copy of every row's record, in order.
    QList<ThreadSummary> toList() const;
    // Whether both hold the same container of records (then letting go of one frees none).
    bool sharesRecordsWith(const ThreadRows &other) const {
        return source_.constData() == other.source_.constData();
    }

private:
    QList<ThreadSummary> source_;
    QHash<QString, ThreadSummary> overrides_;
    std::vector<const ThreadSummary *> rows_;
};

using SharedThreadRows = std::shared_ptr<const ThreadRows>;

} // namespace kestrevale
