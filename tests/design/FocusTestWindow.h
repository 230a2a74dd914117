#pragma once

// A shown, active top-level window for focus tests; children are added before `showActive()`.

#include "support/AsyncTestHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace kestrevale::testing {

class FocusTestWindow : public QWidget {
public:
    FocusTestWindow() { new QVBoxLayout(this); }

    template <typename W> W *add() {
        auto *widget = new W(this);
        layout()->addWidget(widget);
        return widget;
    }

    bool showActive() {
        show();
        activateWindow();
        return waitForWindowActive(this);
    }

    // Key presses that reached the window, i.e. that a child left unhandled.
    std::vector<int> unhandledKeys;

protected:
    void keyPressEvent(QKeyEvent *event) override { unhandledKeys.push_back(event->key()); }
};

// Runs the event loop until nothing more is queued for a short while.
inline void drainEvents(int milliseconds = 20) {
    QTest::qWait(milliseconds);
}

} // namespace kestrevale::testing
