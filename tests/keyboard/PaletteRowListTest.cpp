// The shared row list: one row per item by position, so repeated ids still make distinct rows,
// each reporting its own position when clicked; rows are updated in place.
#include "keyboard/PaletteRowList.h"

#include "design/AppSelectionCard.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevale;

namespace palette_row_list_test {

TEST(PaletteRowList, RowsAreKeptByPositionAndReportTheirOwn) {
    QList<qsizetype> clicked;
    PaletteRowList list(
        [&](qsizetype position, const PaletteRowItem &) { clicked.append(position); });
    list.resize(600, 400);
    const ActionPromptOption option{QStringLiteral("tomorrow 9am"), QStringLiteral("tomorrow 9am"),
                                    QStringLiteral("Tomorrow 9am"), QStringLiteral("Snooze")};
    list.setRows({PaletteRowItem::option(option, false), PaletteRowItem::option(option, true)});
    list.show();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.row(0)->objectName(), list.row(1)->objectName());
    EXPECT_TRUE(
        list.row(0)->objectName().startsWith(QStringLiteral("overlay.actionPrompt.option.")));
    EXPECT_FALSE(list.row(0)->card()->isSelected());
    EXPECT_TRUE(list.row(1)->card()->isSelected());

    PaletteRow *second = list.row(1);
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(clicked, QList<qsizetype>{1});

    // Fewer rows: the first stays the same widget, updated; the list goes when empty.
    PaletteRow *first = list.row(0);
    list.setRows({PaletteRowItem::option(option, true)});
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.row(0), first);
    EXPECT_TRUE(first->card()->isSelected());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(first)->state().selected);
    list.setRows({});
    EXPECT_FALSE(list.isVisible());
}

} // namespace palette_row_list_test
