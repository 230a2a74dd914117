#pragma once

// A key held down as a keyboard reports it: the press, the repeats in one of the shapes the
// displays send them, then the release. Every event goes through Qt's delivery of window-system
// key events (the shortcut override, then the event at the window) with a scan code and the
// display's time, as a real keyboard's do, to the window that has the keyboard.

#include <QList>
#include <QWindow>

#include <string>

namespace kestrevale::testing {

enum class RepeatShape {
    // Each repeat marked as one: most displays, and X when Qt finds the repeat's release and
    // press queued together.
    marked,
    // Presses with no release between, unmarked.
    unmarkedPresses,
    // A release and a press stamped with one time, neither marked: X without detectable
    // auto-repeat, when Qt reads the release before the press has come.
    unmarkedPairs,
};

const QList<RepeatShape> &everyRepeatShape();
std::string repeatShapeName(RepeatShape shape);

class HeldKey {
public:
    // Presses `modifiers` (Control, Shift) and then `key` in `window`, and keeps them down.
    HeldKey(QWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Lets go of what is still down.
    ~HeldKey();
    HeldKey(const HeldKey &) = delete;
    HeldKey &operator=(const HeldKey &) = delete;

    // `times` repeats of the held key, a display's repeat interval apart.
    void repeat(RepeatShape shape, int times = 1);
    // Lets go of the key, then of its modifiers.
    void release();

private:
    void send(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, bool marked);

    QWindow &window_;
    Qt::Key key_;
    Qt::KeyboardModifiers modifiers_;
    bool down_ = true;
};

} // namespace kestrevale::testing
