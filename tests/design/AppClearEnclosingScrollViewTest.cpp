/*
 * Checks that an AppClearEnclosingScrollView strips the chrome of the QScrollArea it sits in, even
 * several widgets deep. It strips a second area when moved into it, and leaves a plain widget
 * alone. Stripping is expected after the event loop runs, so the tests wait with QTRY_COMPARE.
 */
#include "design/AppClearEnclosingScrollView.h"

#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrevale;

namespace app_clear_enclosing_scroll_view_test {

// Chromeless means five things: no frame, no fill on the area, its viewport or its content widget,
// and zero contents margins.
void expectChromeless(const QScrollArea &area) {
    EXPECT_EQ(area.frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(area.autoFillBackground());
    EXPECT_FALSE(area.viewport()->autoFillBackground());
    EXPECT_FALSE(area.widget()->autoFillBackground());
    EXPECT_EQ(area.contentsMargins(), QMargins());
}

TEST(AppClearEnclosingScrollView, StripsTheScrollAreaItLivesIn) {
    QScrollArea area;
    // Non-zero margins, so the final margin check shows they were reset rather than never set.
    area.setContentsMargins(4, 4, 4, 4);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *nested = new QWidget;
    layout->addWidget(nested);
    // The marker's parent is `nested`, two levels below the area, so the area must be found
    // through ancestors and not only the direct parent.
    new AppClearEnclosingScrollView(nested);
    area.setWidget(content);
    area.show();
    // Still framed right after show(), so the change comes later and the QTRY below waits for it.
    ASSERT_EQ(area.frameShape(), QFrame::StyledPanel);

    QTRY_COMPARE(area.frameShape(), QFrame::NoFrame);
    expectChromeless(area);
}

TEST(AppClearEnclosingScrollView, StripsAgainWhenMovedIntoAnotherArea) {
    QScrollArea first;
    QScrollArea second;
    first.setWidget(new QWidget);
    second.setWidget(new QWidget);
    auto *marker = new AppClearEnclosingScrollView(first.widget());
    first.show();
    second.show();
    QTRY_COMPARE(first.frameShape(), QFrame::NoFrame);
    ASSERT_EQ(second.frameShape(), QFrame::StyledPanel);

    // Reparenting alone must trigger stripping of the new enclosing area.
    marker->setParent(second.widget());
    QTRY_COMPARE(second.frameShape(), QFrame::NoFrame);
    expectChromeless(second);
}

TEST(AppClearEnclosingScrollView, OutsideAnyScrollAreaItDoesNothing) {
    QWidget plain;
    plain.setAutoFillBackground(true);
    new AppClearEnclosingScrollView(&plain);
    plain.show();
    // A short wait lets pending events run before checking that the fill was kept.
    QTest::qWait(5);
    EXPECT_TRUE(plain.autoFillBackground());
}

} // namespace app_clear_enclosing_scroll_view_test
