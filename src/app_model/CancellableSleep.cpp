#include "app_model/CancellableSleep.h"

#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace kestrevale {

namespace {

// One wait: ends when its timer fires or its token is cancelled, whichever comes first.
struct SleepState {
    QTimer timer;
    std::coroutine_handle<> waiter;
    bool ended = false;

    void end() {
        if (ended)
            return;
        ended = true;
        timer.stop();
        if (const std::coroutine_handle<> handle = std::exchange(waiter, nullptr))
            handle.resume();
    }
};

struct SleepAwaiter {
    std::shared_ptr<SleepState> state;

    bool await_ready() const noexcept { return state->ended; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> sleepUnlessCancelled(std::chrono::milliseconds duration, TaskToken token) {
    if (token.isCancelled())
        co_return;
    const auto state = std::make_shared<SleepState>();
    const std::weak_ptr<SleepState> weak = state;
    state->timer.setSingleShot(true);
    state->timer.setTimerType(Qt::PreciseTimer);
    // The timer's wake-up goes through the event loop, so the timer is not destroyed (with the
    // waiting task) inside its own signal.
    QObject::connect(&state->timer, &QTimer::timeout, [weak] {
        QTimer::singleShot(0, [weak] {
            if (const auto held = weak.lock())
                held->end();
        });
    });
    // A cancellation ends the wait at once, inside cancel(): a task cancelled by its owner's
    // destructor ends there, instead of waiting for an event loop that may never run again
    // (its frame would be lost).
    token.onCancel([weak] {
        if (const auto held = weak.lock())
            held->end();
    });
    state->timer.start(duration);
    co_await SleepAwaiter{state};
}

} // namespace kestrevale
