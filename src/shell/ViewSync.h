#pragma once

#include <QObject>

#include <functional>

namespace kestrevale {

// Turns any number of model change signals within one turn of the event loop into one call of
// the view's sync, on the next turn.
class ViewSync final : public QObject {
    Q_OBJECT
public:
    ViewSync(std::function<void()> sync, QObject *parent);

    // Asks for one sync on the next turn; further requests before it runs are folded into it.
    void schedule();
    // Runs the sync now and drops a scheduled one.
    void syncNow();
    bool isScheduled() const { return scheduled_; }

    // Every signal of `sender` in `signalList` schedules a sync.
    template <typename Sender, typename... Signals>
    void follow(const Sender *sender, Signals... signalList) {
        (connect(sender, signalList, this, &ViewSync::schedule), ...);
    }

private:
    std::function<void()> sync_;
    bool scheduled_ = false;
};

} // namespace kestrevale
