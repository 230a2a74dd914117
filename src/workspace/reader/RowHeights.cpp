#include "workspace/reader/RowHeights.h"

namespace kestrevale {

RowHeights::RowHeights(const QList<int> &heights) : heights_(heights), tree_(heights.size() + 1) {
    // Built in one pass: each node hands its sum on to its parent.
    for (qsizetype index = 1; index < tree_.size(); ++index) {
        tree_[index] += heights_.at(index - 1);
        const qsizetype parent = index + (index & -index);
        if (parent < tree_.size())
            tree_[parent] += tree_[index];
    }
}

void RowHeights::setHeight(qsizetype row, int height) {
    const qint64 delta = qint64(height) - heights_.at(row);
    if (delta == 0)
        return;
    heights_[row] = height;
    for (qsizetype index = row + 1; index < tree_.size(); index += index & -index)
        tree_[index] += delta;
}

void RowHeights::truncate(qsizetype count) {
    if (count >= heights_.size())
        return;
    // A node sums rows up to its own only, so the nodes of the rows kept stay right.
    heights_.resize(count);
    tree_.resize(count + 1);
}

void RowHeights::append(int height) {
    heights_.append(height);
    const qsizetype index = heights_.size();
    // The new node sums this row and the rows before it down to its lowest set bit.
    tree_.append(height + offset(index - 1) - offset(index - (index & -index)));
}

qint64 RowHeights::offset(qsizetype row) const {
    qint64 sum = 0;
    for (qsizetype index = row; index > 0; index -= index & -index)
        sum += tree_.at(index);
    return sum;
}

qsizetype RowHeights::rowAt(qint64 y) const {
    if (heights_.isEmpty())
        return -1;
    if (y < 0)
        return 0;
    // The number of rows that end at or above `y`, found by descending the tree.
    qsizetype position = 0;
    qsizetype step = 1;
    while (step * 2 < tree_.size())
        step *= 2;
    qint64 remaining = y;
    for (; step > 0; step /= 2) {
        const qsizetype next = position + step;
        if (next < tree_.size() && tree_.at(next) <= remaining) {
            position = next;
            remaining -= tree_.at(next);
        }
    }
    return std::min(position, heights_.size() - 1);
}

} // namespace kestrevale
