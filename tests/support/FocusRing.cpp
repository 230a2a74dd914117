#include "support/FocusRing.h"

#include "support/AsyncTestHelpers.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace kestrevale::testing {

namespace {

// Wide enough to take in what a control's row draws for it (the composer's accent rule lies under
// its field), narrow enough to leave the rest of the window out.
constexpr int surround = 16;

QImage areaOf(QWidget &window, const QRect &area) {
    return window.grab(area).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The area once what a focus change sets off (the model's focus target, a row's rule) has been
// drawn: two grabs in a row that agree.
QImage settledAreaOf(QWidget &window, const QRect &area) {
    QImage last = areaOf(window, area);
    for (int turn = 0; turn < 100; ++turn) {
        QTest::qWait(1);
        QImage next = areaOf(window, area);
        if (next == last)
            return next;
        last = std::move(next);
    }
    return last;
}

} // namespace

std::string describe(const QWidget *widget) {
    if (!widget)
        return "nothing";
    return std::string(widget->metaObject()->className()) + " '" +
           widget->objectName().toStdString() + "'";
}

::testing::AssertionResult showsFocus(QWidget *widget) {
    if (!widget || !widget->hasFocus())
        return ::testing::AssertionFailure() << describe(widget) << " does not have the keyboard";
    // A caret that blinks could be caught in its dark phase; a steady one is always drawn.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    QWidget &window = *widget->window();
    const QRect area = QRect(widget->mapTo(&window, QPoint()), widget->size())
                           .adjusted(-surround, -surround, surround, surround)
                           .intersected(window.rect());
    widget->clearFocus();
    const QImage unfocused = settledAreaOf(window, area);
    const bool keptFocus = widget->hasFocus();
    // Focused again with the steady caret.
    widget->setFocus(Qt::OtherFocusReason);
    waitUntil([&] { return widget->hasFocus(); }, std::chrono::seconds(5));
    const QImage focused = settledAreaOf(window, area);
    QApplication::setCursorFlashTime(flashTime);
    if (area.isEmpty())
        return ::testing::AssertionFailure() << describe(widget) << " is out of sight";
    if (focused == unfocused) {
        return ::testing::AssertionFailure()
               << describe(widget) << " looks the same with and without the keyboard"
               << (keptFocus ? " (it kept the keyboard)" : "");
    }
    return ::testing::AssertionSuccess();
}

QList<QWidget *> tabStops(QWidget &window, int presses, bool backwards) {
    QList<QWidget *> stops;
    for (int press = 0; press < presses; ++press) {
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        stops.append(QApplication::focusWidget());
    }
    return stops;
}

} // namespace kestrevale::testing
