#pragma once

#include <QKeyEvent>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevale {

// The keys that reach the window while the keyboard is on its way to a text input that was asked
// for, held in the order they came. A key event can come after the key that sent the keyboard
// there but before the input holds it: an accessibility bridge holds each key for the screen
// reader's registry and, when the registry answers late, passes on the copies of several keys at
// once, ahead of the focus change the first of them asked for; a busy window reads several keys
// from the display in one turn. Handed on once the input holds the keyboard, they type there as
// typed; when it never does, they are dropped and the user is told.
class TypingAhead {
public:
    using Clock = std::chrono::steady_clock;

    // Holds the keys that come from now on for the requests numbered `firstRequest` or later,
    // until `deadline` at most.
    void begin(quint64 firstRequest, Clock::time_point deadline);
    // Stops holding; the keys held stay, in order, until taken or dropped.
    void end() { firstRequest_.reset(); }
    bool holding() const { return firstRequest_.has_value(); }
    quint64 firstRequest() const { return firstRequest_.value_or(0); }
    Clock::time_point deadline() const { return deadline_; }

    // Keeps a copy of the key event behind the ones held.
    void hold(const QKeyEvent &event);
    bool isEmpty() const { return keys_.empty(); }
    std::unique_ptr<QKeyEvent> takeFirst();
    // Drops every key held, telling `released` of each release among them (its press went on
    // before, or goes nowhere either). Returns how many keys were dropped, counting the presses of
    // keys that write or do something (not a modifier alone, not a held key's repeat).
    int drop(const std::function<void(const QKeyEvent &)> &released);

private:
    std::optional<quint64> firstRequest_;
    Clock::time_point deadline_;
    std::deque<std::unique_ptr<QKeyEvent>> keys_;
};

} // namespace kestrevale
