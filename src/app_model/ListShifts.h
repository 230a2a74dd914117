#pragma once

#include <QList>

#include <algorithm>

namespace kestrevale {

// Removing or inserting one element of a long list moves every element on one side of it. A list
// keeps free room before its first element as well as after its last, so the side nearer its end
// is the one moved: an edit near the top of a long list costs the rows above it, not the rest.

template <typename T> void removeMovingNearerEnd(QList<T> &list, qsizetype index) {
    if (index < list.size() / 2) {
        std::rotate(list.begin(), list.begin() + index, list.begin() + index + 1);
        list.removeFirst();
    } else {
        list.remove(index);
    }
}

template <typename T> void insertMovingNearerEnd(QList<T> &list, qsizetype index, T value) {
    if (index < list.size() / 2) {
        list.prepend(std::move(value));
        std::rotate(list.begin(), list.begin() + 1, list.begin() + index + 1);
    } else {
        list.insert(index, std::move(value));
    }
}

} // namespace kestrevale
