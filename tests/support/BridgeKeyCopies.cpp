/*
 * Builds lists of KeyCopy for common key gestures and delivers them to a window in one of two
 * ways. postAsTheBridge queues them as key events; lookAtAsTheDisplay sends only the presses, at
 * once, as ShortcutOverride events. The builders only return lists; nothing reaches the window
 * until one of the two senders runs. Tests can join lists to model several keys arriving together.
 */
#include "support/BridgeKeyCopies.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

namespace kestrevale::testing {

QList<KeyCopy> typed(const char *text) {
    QList<KeyCopy> keys;
    for (; *text; ++text) {
        // Qt's letter key codes equal the uppercase Latin-1 code points, so 'a' becomes Qt::Key_A.
        // Digits keep their own codes.
        const auto key = Qt::Key(QChar::fromLatin1(*text).toUpper().unicode());
        keys.append({QEvent::KeyPress, key});
        keys.append({QEvent::KeyRelease, key});
    }
    return keys;
}

QList<KeyCopy> struck(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    return {{QEvent::KeyPress, key, modifiers}, {QEvent::KeyRelease, key, modifiers}};
}

QList<KeyCopy> capital(char letter) {
    const auto key = Qt::Key(QChar::fromLatin1(letter).toUpper().unicode());
    return {{QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier},
            {QEvent::KeyPress, key, Qt::ShiftModifier},
            {QEvent::KeyRelease, key, Qt::ShiftModifier},
            {QEvent::KeyRelease, Qt::Key_Shift}};
}

QList<KeyCopy> held(Qt::Key key) {
    return {{QEvent::KeyPress, key},
            {QEvent::KeyPress, key, Qt::NoModifier, true},
            {QEvent::KeyPress, key, Qt::NoModifier, true},
            {QEvent::KeyRelease, key}};
}

QString textOf(const KeyCopy &copy) {
    // keyToAscii gives lowercase letters. For example, Key_A gives "a" plain, "A" under Shift and
    // "" under Control. Keys without ASCII, such as Key_Shift, give "".
    const char ascii = QTest::keyToAscii(copy.key);
    QString text = ascii && !(copy.modifiers & Qt::ControlModifier)
                       ? QString(QChar::fromLatin1(ascii))
                       : QString();
    if (copy.modifiers & Qt::ShiftModifier)
        text = text.toUpper();
    return text;
}

void postAsTheBridge(QWindow *window, const QList<KeyCopy> &keys) {
    // postEvent takes ownership of each heap-allocated event and delivers it later, in posting
    // order.
    for (const KeyCopy &copy : keys)
        QCoreApplication::postEvent(window, new QKeyEvent(copy.type, copy.key, copy.modifiers,
                                                          textOf(copy), copy.autoRepeat));
}

void lookAtAsTheDisplay(QWindow *window, const QList<KeyCopy> &keys) {
    for (const KeyCopy &copy : keys) {
        if (copy.type != QEvent::KeyPress)
            continue;
        // sendEvent delivers synchronously, so an event on the stack is enough here. Each event
        // starts unaccepted, as Qt's own shortcut override does.
        QKeyEvent lookedAt(QEvent::ShortcutOverride, copy.key, copy.modifiers, textOf(copy),
                           copy.autoRepeat);
        lookedAt.setAccepted(false);
        QCoreApplication::sendEvent(window, &lookedAt);
    }
}

} // namespace kestrevale::testing
