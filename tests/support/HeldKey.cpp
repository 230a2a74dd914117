/*
 * Replays a held key through Qt's window-system interface. The constructor presses Control and
 * Shift (the only modifiers given keys of their own) and then the key; repeat sends repeats in a
 * chosen shape; release, or the destructor, lets go in reverse order. Every event advances one
 * shared display clock and carries a nonzero scan code and the text that goes with the key. Each
 * event is flushed and processed before the next is sent, so a test sees its effects at once.
 */
#include "support/HeldKey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

namespace kestrevale::testing {

namespace {

// The display's clock, in milliseconds: every event group gets a time of its own.
ulong displayTime = 5'000'000;

// The gap added to the display clock before each group of events, which keeps the clock always
// increasing.
constexpr ulong repeatInterval = 40;

// A scan code per key, never 0 (which marks a press made by a program).
quint32 scanCodeOf(Qt::Key key) {
    // Keys below 0x01000000 map to their code plus 0x100, so Key_A (0x41) gives 0x141. The others
    // keep their low 16 bits plus 0x1000. Either way, no key gets 0.
    return key < 0x01000000 ? quint32(key) + 0x100 : quint32(key & 0xffff) + 0x1000;
}

QString textOf(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Control and Meta chords carry no text, so they are never typed as characters.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        return {};
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QStringLiteral("\r");
    const char ascii = QTest::keyToAscii(key);
    // Results below space, which are control characters, give empty text.
    return ascii >= 0x20 ? QString(QChar::fromLatin1(ascii)) : QString();
}

QList<Qt::Key> modifierKeys(Qt::KeyboardModifiers modifiers) {
    QList<Qt::Key> keys;
    if (modifiers & Qt::ControlModifier)
        keys.append(Qt::Key_Control);
    if (modifiers & Qt::ShiftModifier)
        keys.append(Qt::Key_Shift);
    return keys;
}

} // namespace

const QList<RepeatShape> &everyRepeatShape() {
    static const QList<RepeatShape> shapes{RepeatShape::marked, RepeatShape::unmarkedPresses,
                                           RepeatShape::unmarkedPairs};
    return shapes;
}

std::string repeatShapeName(RepeatShape shape) {
    switch (shape) {
    case RepeatShape::marked:
        return "Marked";
    case RepeatShape::unmarkedPresses:
        return "UnmarkedPresses";
    case RepeatShape::unmarkedPairs:
        return "UnmarkedReleasePressPairs";
    }
    return {};
}

HeldKey::HeldKey(QWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers)
    : window_(window), key_(key), modifiers_(modifiers) {
    // Each modifier press reports only the modifiers already down: Control goes with none, then
    // Shift goes with Control.
    Qt::KeyboardModifiers down;
    for (const Qt::Key modifier : modifierKeys(modifiers)) {
        displayTime += repeatInterval;
        send(QEvent::KeyPress, modifier, down, false);
        down |= modifier == Qt::Key_Control ? Qt::ControlModifier : Qt::ShiftModifier;
    }
    displayTime += repeatInterval;
    send(QEvent::KeyPress, key_, modifiers_, false);
}

HeldKey::~HeldKey() {
    if (down_)
        release();
}

void HeldKey::repeat(RepeatShape shape, int times) {
    for (int count = 0; count < times; ++count) {
        displayTime += repeatInterval;
        // The marked and pair shapes send a release before each press. Both events share the one
        // clock step, so a pair is stamped with a single time.
        if (shape != RepeatShape::unmarkedPresses)
            send(QEvent::KeyRelease, key_, modifiers_, shape == RepeatShape::marked);
        send(QEvent::KeyPress, key_, modifiers_, shape == RepeatShape::marked);
    }
}

void HeldKey::release() {
    // Cleared first, so the destructor does not release a second time.
    down_ = false;
    displayTime += repeatInterval;
    send(QEvent::KeyRelease, key_, modifiers_, false);
    QList<Qt::Key> modifiers = modifierKeys(modifiers_);
    Qt::KeyboardModifiers still = modifiers_;
    // Modifiers go up in the reverse order of their presses, and each release still reports itself
    // as held. For Control+Shift, Shift goes up with Control|Shift, then Control goes up with
    // Control alone.
    while (!modifiers.isEmpty()) {
        const Qt::Key modifier = modifiers.takeLast();
        displayTime += repeatInterval;
        send(QEvent::KeyRelease, modifier, still, false);
        still &= ~(modifier == Qt::Key_Control ? Qt::ControlModifier : Qt::ShiftModifier);
    }
}

void HeldKey::send(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, bool marked) {
    // A display sends keys to the window that has the keyboard: a menu the press opened gets the
    // repeats and the release.
    QWindow *target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : &window_;
    // The two zeros are the native virtual key and the native modifiers.
    QWindowSystemInterface::handleExtendedKeyEvent(target, displayTime, type, key, modifiers,
                                                   scanCodeOf(key), 0, 0, textOf(key, modifiers),
                                                   marked);
    // Flushing hands the queued event to Qt at once, and processing delivers what that posted, so
    // each event has done its work before the next is sent.
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
}

} // namespace kestrevale::testing
