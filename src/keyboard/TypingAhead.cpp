#include "keyboard/TypingAhead.h"

#include "keyboard/KeyEventStroke.h"

namespace kestrevale {

void TypingAhead::begin(quint64 firstRequest, Clock::time_point deadline, bool forText) {
    firstRequest_ = firstRequest;
    deadline_ = deadline;
    forText_ = forText;
}

void TypingAhead::hold(const QKeyEvent &event) {
    keys_.emplace_back(event.clone());
}

std::unique_ptr<QKeyEvent> TypingAhead::takeFirst() {
    if (keys_.empty())
        return nullptr;
    std::unique_ptr<QKeyEvent> first = std::move(keys_.front());
    keys_.pop_front();
    return first;
}

int TypingAhead::drop(const std::function<void(const QKeyEvent &)> &released) {
    int dropped = 0;
    for (const std::unique_ptr<QKeyEvent> &key : keys_) {
        if (key->type() == QEvent::KeyRelease) {
            if (released)
                released(*key);
        } else if (!key->isAutoRepeat() && !isModifierKey(key->key())) {
            ++dropped;
        }
    }
    keys_.clear();
    firstRequest_.reset();
    return dropped;
}

} // namespace kestrevale
