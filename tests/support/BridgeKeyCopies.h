#pragma once

// Key events as a screen reader's accessibility bridge passes them on: the bridge holds each key
// event until the reader's registry answers, then posts a copy of it to the window, without the
// display's time. When the registry answers late, the copies of several keys are posted at once.

#include <QEvent>
#include <QList>

class QWindow;

namespace kestrevale::testing {

// One key event as the bridge passes it on.
struct KeyCopy {
    QEvent::Type type = QEvent::KeyPress;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool autoRepeat = false;
};

// Each letter of `text` (Latin-1) pressed and let go.
QList<KeyCopy> typed(const char *text);
// One key, with its modifiers, pressed and let go.
QList<KeyCopy> struck(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A capital: Shift pressed, the letter pressed and let go with it, Shift let go.
QList<KeyCopy> capital(char letter);
// Held until the display repeated it twice, then let go.
QList<KeyCopy> held(Qt::Key key);

// Posts the copies to the window in one go, as the bridge does once the registry answers; each
// carries the text its key types (none under Control, a capital under Shift).
void postAsTheBridge(QWindow *window, const QList<KeyCopy> &keys);
// The text a copy's key types.
QString textOf(const KeyCopy &copy);
// The shortcut system's look at each press among the copies, sent now, as Qt sends it straight
// from the display while a screen reader's bridge still holds the presses themselves.
void lookAtAsTheDisplay(QWindow *window, const QList<KeyCopy> &keys);

} // namespace kestrevale::testing
