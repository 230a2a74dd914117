#include "keyboard/TypingRecord.h"

#include <QKeyEvent>

namespace kestrevale {

namespace {

constexpr Qt::KeyboardModifiers chordModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isReturn(const QKeyEvent &event) {
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           !(event.modifiers() & chordModifiers);
}

} // namespace

bool TypingRecord::isTextInput(const QWidget *widget) {
    return widget && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

bool TypingRecord::isTypingKey(const QKeyEvent &event) {
    const QString text = event.text();
    return !text.isEmpty() && text.front().isPrint() && !(event.modifiers() & chordModifiers);
}

bool TypingRecord::leaves(const QKeyEvent &event) const {
    const int key = event.key();
    if (event.modifiers() & chordModifiers)
        return false;
    return key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
           (isReturn(event) && !multiLine_);
}

bool TypingRecord::isInputKey(const QKeyEvent &event) const {
    if (isTypingKey(event))
        return true;
    if (isReturn(event))
        return multiLine_;
    if (event.modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

bool TypingRecord::notePress(const QKeyEvent &event, const QWidget *focus) {
    const Clock::time_point now = Clock::now();
    if (isTextInput(focus)) {
        multiLine_ = focus->inputMethodHints().testFlag(Qt::ImhMultiLine);
        if (leaves(event)) {
            typedAt_.reset();
            return false;
        }
        // The input's own keys and chords (Ctrl+Return that sends) are part of the typing.
        typedAt_ = now;
        if (onTyped_)
            onTyped_();
        return false;
    }
    if (!typedAt_ || now - *typedAt_ >= pause_ || leaves(event)) {
        // A pause, or the user's way out: what comes next is the user's choice.
        typedAt_.reset();
        return false;
    }
    // Any other key (a chord of the window, a function key) is the user's own command, and
    // leaves the typing as it was.
    if (!isInputKey(event))
        return false;
    // The input this typing went into closed under it: the rest of the sentence is no command.
    typedAt_ = now;
    return true;
}

void TypingRecord::noteCommit(const QWidget *input) {
    if (!isTextInput(input))
        return;
    multiLine_ = input->inputMethodHints().testFlag(Qt::ImhMultiLine);
    typedAt_ = Clock::now();
    if (onTyped_)
        onTyped_();
}

bool TypingRecord::noteFocus(const QWidget *now) {
    const bool left = inInput_ && now != input_;
    inInput_ = isTextInput(now);
    input_ = inInput_ ? now : nullptr;
    return left;
}

} // namespace kestrevale
