#pragma once

#include <QKeyEvent>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevale {

// The keys that reach the window while the keyboard is on its way where a key before them sent
// it (a text input, or back to the list), held in the order they came. A key event can come after
// the key that sent the keyboard there but before the input holds it: an accessibility bridge holds
// each key for the screen reader's registry and, when the registry answers late, passes on the
// copies of several keys at once, ahead of the focus change the first of them asked for; a busy
// window reads several keys from the display in one turn. Handed on once the keyboard is there,
// they type there as typed; when a text input never takes it, they are dropped and the user is
// told.
class TypingAhead {
public:
    using Clock = std::chrono::steady_clock;

    // Holds the keys that come from now on for the requests numbered `firstRequest` or later,
    // until `deadline` at most; `forText`: they wait for a text input, not the list.
    void begin(quint64 firstRequest, Clock::time_point deadline, bool forText);
    // Stops holding; the keys held stay, in order, until taken or dropped.
    void end() { firstRequest_.reset(); }
    bool holding() const { return firstRequest_.has_value(); }
    quint64 firstRequest() const { return firstRequest_.value_or(0); }
    Clock::time_point deadline() const { return deadline_; }
    bool forText() const { return forText_; }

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
    bool forText_ = true;
    std::deque<std::unique_ptr<QKeyEvent>> keys_;
};

} // namespace kestrevale
