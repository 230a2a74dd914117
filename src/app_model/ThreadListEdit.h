#pragma once

#include <vector>

#include <QtGlobal>

namespace kestrevale {

// How one thread list became the next when only a few of its rows changed: the rows named in
// `removedRows` (places in the old list) leave, then the rows named in `insertedRows` (places in
// the new list) arrive with the new list's records; every other row keeps its order, and its
// record unless `recordsReplaced` says the rows kept show the new list's records (a refresh that
// brought every thread again, a few of them changed).
struct ThreadListEdit {
    std::vector<qsizetype> removedRows;
    std::vector<qsizetype> insertedRows;
    bool recordsReplaced = false;

    bool operator==(const ThreadListEdit &) const = default;
};

} // namespace kestrevale
