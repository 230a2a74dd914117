#include "workspace/reader/RowHeights.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace kestrevale;

namespace row_heights_test {

// Offsets and rows summed the slow way, to hold the tree's answers against.
void expectMatches(const RowHeights &heights, const QList<int> &plain) {
    ASSERT_EQ(heights.count(), plain.size());
    qint64 sum = 0;
    for (qsizetype row = 0; row < plain.size(); ++row) {
        ASSERT_EQ(heights.offset(row), sum) << "row " << row;
        ASSERT_EQ(heights.height(row), plain.at(row));
        if (plain.at(row) > 0) {
            ASSERT_EQ(heights.rowAt(sum), row);
            ASSERT_EQ(heights.rowAt(sum + plain.at(row) - 1), row);
        }
        sum += plain.at(row);
    }
    ASSERT_EQ(heights.total(), sum);
}

// Pages arrive (rows appended), the rows after a place are given again (cut, then appended)
// and measures replace estimates, in random order: the table answers as one built at once.
TEST(RowHeights, RowsCutAppendedAndMeasuredAnswerAsATableBuiltAtOnce) {
    QRandomGenerator random(48);
    RowHeights heights;
    QList<int> plain;
    for (int round = 0; round < 400; ++round) {
        switch (random.bounded(3)) {
        case 0: {
            const int added = random.bounded(1, 120);
            for (int row = 0; row < added; ++row) {
                plain.append(random.bounded(1, 400));
                heights.append(plain.last());
            }
            break;
        }
        case 1: {
            const qsizetype kept = plain.isEmpty() ? 0 : random.bounded(int(plain.size()) + 1);
            plain.resize(kept);
            heights.truncate(kept);
            break;
        }
        default:
            if (plain.isEmpty())
                break;
            const qsizetype row = random.bounded(int(plain.size()));
            plain[row] = random.bounded(1, 400);
            heights.setHeight(row, plain.at(row));
            break;
        }
        SCOPED_TRACE(round);
        expectMatches(heights, plain);
        const RowHeights atOnce(plain);
        ASSERT_EQ(atOnce.total(), heights.total());
    }
}

} // namespace row_heights_test
