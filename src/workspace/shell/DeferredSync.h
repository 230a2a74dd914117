#pragma once

#include <QObject>

#include <functional>

namespace kestrevale {

// Folds any number of model change signals within one turn of the event loop into one call of a
// view's sync on the next turn, so a view never rebuilds itself halfway through a model change.
class DeferredSync final : public QObject {
    Q_OBJECT
public:
    DeferredSync(std::function<void()> sync, QObject *parent);

    void schedule();
    // Runs the sync now and drops a scheduled one.
    void syncNow();
    bool isScheduled() const { return scheduled_; }

    template <typename Sender, typename... Signals>
    void follow(const Sender *sender, Signals... signalList) {
        (connect(sender, signalList, this, &DeferredSync::schedule), ...);
    }

private:
    std::function<void()> sync_;
    bool scheduled_ = false;
};

} // namespace kestrevale
