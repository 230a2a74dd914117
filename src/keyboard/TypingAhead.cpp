/*
 * Holds cloned key and input-method events in a deque sorted by the delivery order the caller
 * passes. It also keeps the request number, deadline and text-or-list flag that begin sets. hold
 * inserts by order, takeFirst pops the front, and drop empties the queue, counts what was typed
 * and clears the request so holding() turns false.
 */
#include "keyboard/TypingAhead.h"

#include "keyboard/KeyEventStroke.h"

#include <QKeyEvent>

#include <iterator>

namespace kestrevale {

void TypingAhead::begin(quint64 firstRequest, Clock::time_point deadline, bool forText) {
    firstRequest_ = firstRequest;
    deadline_ = deadline;
    forText_ = forText;
}

void TypingAhead::hold(const QEvent &event, bool composed, quint64 order) {
    // Nearly always last: only a key that was announced before something held already goes
    // ahead of it.
    auto at = events_.end();
    // Walking back from the end keeps equal orders in arrival order: with held orders 3, 5, 7 and
    // a new 5, the walk steps over 7 only and the new event lands behind the old 5.
    while (at != events_.begin() && std::prev(at)->order > order)
        --at;
    events_.insert(at, {std::unique_ptr<QEvent>(event.clone()), composed, order});
}

TypingAhead::Held TypingAhead::takeFirst() {
    // An empty queue gives a default Held whose event pointer is null.
    if (events_.empty())
        return {};
    Held first = std::move(events_.front());
    events_.pop_front();
    return first;
}

int TypingAhead::drop(const std::function<void(const QKeyEvent &)> &released) {
    int dropped = 0;
    for (const Held &held : events_) {
        const QEvent::Type type = held.event->type();
        if (type == QEvent::InputMethod) {
            ++dropped;
            continue;
        }
        const auto &key = static_cast<const QKeyEvent &>(*held.event);
        if (type == QEvent::KeyRelease) {
            if (released)
                released(key);
        } else if (!key.isAutoRepeat() && !isModifierKey(key.key())) {
            ++dropped;
        }
    }
    events_.clear();
    firstRequest_.reset();
    return dropped;
}

} // namespace kestrevale
