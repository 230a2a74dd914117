#pragma once

#include "model/ThreadSummary.h"

namespace kestrevale {

// One page of thread search results.
struct ThreadSearchPage {
    // The number of threads a search asks for at a time.
    static constexpr qint64 pageSize = 25;

    // In the order the search function returned them.
    QList<ThreadSummary> threads;
    // What to pass for the next page: the last thread's lastMessageAt when the page is full;
    // none when there is nothing more to load.
    std::optional<QString> nextCursor;

    bool operator==(const ThreadSearchPage &) const = default;
};

} // namespace kestrevale
