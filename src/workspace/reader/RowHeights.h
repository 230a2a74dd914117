#pragma once

#include <QList>

namespace kestrevale {

// The heights of a list's rows, with the offset of any row and the row at any offset found in
// time that grows with the logarithm of the number of rows (a Fenwick tree), so that a height
// corrected while scrolling costs the same in a conversation of ten messages as in one of ten
// thousand.
class RowHeights {
public:
    RowHeights() = default;
    explicit RowHeights(const QList<int> &heights);

    qsizetype count() const { return heights_.size(); }
    int height(qsizetype row) const { return heights_.at(row); }
    void setHeight(qsizetype row, int height);
    // Keeps the first `count` rows; the sums of the rows before stay as they are.
    void truncate(qsizetype count);
    // A row after the last, in time that grows with the logarithm of the number of rows.
    void append(int height);

    // The sum of the heights of the rows before `row` (0 for the first; the total for count()).
    qint64 offset(qsizetype row) const;
    qint64 total() const { return offset(count()); }
    // The row that covers `y` (offsets from the top of the first row); the first row above 0 and
    // the last row past the total. -1 when there are no rows.
    qsizetype rowAt(qint64 y) const;

private:
    QList<int> heights_;
    // tree_[i] sums the heights of the rows (i - lowbit(i), i], counted from 1.
    QList<qint64> tree_ = QList<qint64>(1);
};

} // namespace kestrevale
