#pragma once

#include <QEvent>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace kestrevale {

// Everything typed that reaches the window while the keyboard is on its way where a key before it
// sent it (a text input, or back to the list), held in one line in the order it came: key events,
// and the text an input method writes. A key event can come after the key that sent the keyboard
// there but before the input holds it: an accessibility bridge holds each key for the screen
// reader's registry and, when the registry answers late, passes on the copies of several keys at
// once, ahead of the focus change the first of them asked for; a busy window reads several keys
// from the display in one turn. An input method writes into whatever holds the keyboard as its
// keys come, so its text can reach the input while keys typed before it still wait in the line.
// Handed on once the keyboard is there, what is held types there in the order typed; when a text
// input never takes it, it is dropped and the user is told.
class TypingAhead {
public:
    using Clock = std::chrono::steady_clock;

    // Holds what comes from now on for the requests numbered `firstRequest` or later, until
    // `deadline` at most; `forText`: it waits for a text input, not the list.
    void begin(quint64 firstRequest, Clock::time_point deadline, bool forText);
    // Stops holding; what is held stays, in order, until taken or dropped.
    void end() { firstRequest_.reset(); }
    bool holding() const { return firstRequest_.has_value(); }
    quint64 firstRequest() const { return firstRequest_.value_or(0); }
    Clock::time_point deadline() const { return deadline_; }
    bool forText() const { return forText_; }

    // Keeps a copy of the key event, or of the input method's text, in its place in the order the
    // display delivered what is held (`order`; what came later goes behind); `composed`: the
    // platform's input method has seen it already with a text input holding the keyboard (a key
    // it let through), so it is not given to it again.
    void hold(const QEvent &event, bool composed, quint64 order);
    bool isEmpty() const { return events_.empty(); }
    // Where the first held thing stands in the order the display delivered them.
    quint64 firstOrder() const { return events_.empty() ? 0 : events_.front().order; }
    struct Held {
        std::unique_ptr<QEvent> event;
        bool composed = false;
        quint64 order = 0;
    };
    Held takeFirst();
    // Drops everything held, telling `released` of each key release among it (its press went on
    // before, or goes nowhere either). Returns how many things typed were dropped: the presses of
    // keys that write or do something (not a modifier alone, not a held key's repeat) and the
    // input method's texts.
    int drop(const std::function<void(const QKeyEvent &)> &released);

private:
    std::optional<quint64> firstRequest_;
    Clock::time_point deadline_;
    bool forText_ = true;
    std::deque<Held> events_;
};

} // namespace kestrevale
