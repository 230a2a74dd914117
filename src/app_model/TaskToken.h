#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace kestrevale {

// The handle of a long task the model keeps: the task checks isCancelled() after each suspension
// and ends without effect once it is set. Whatever the task waits on that would otherwise keep it
// suspended (a stream, a timer) is released through onCancel(), so a cancelled task ends
// promptly instead of at its next wake-up. Copies share one state.
class TaskToken {
public:
    TaskToken();

    bool isCancelled() const { return state_->cancelled; }
    // Runs the registered releases once, in registration order; later calls do nothing.
    void cancel() const;
    // Runs `release` at cancellation, or at once when already cancelled.
    void onCancel(std::function<void()> release) const;

private:
    struct State {
        bool cancelled = false;
        std::vector<std::function<void()>> releases;
    };
    std::shared_ptr<State> state_;
};

} // namespace kestrevale
