#pragma once

// Helpers for tests of coroutine and event-loop code: spin the loop until something holds, and
// run a task in the background while keeping its result or failure for later checks.

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QTest>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace kestrevale {

// Processes events until `condition` holds; false when `timeout` passed first. The default bound
// is generous: a loaded machine running the sanitizer build can take seconds for what usually
// takes milliseconds, and a wait that holds returns as soon as it does.
inline bool waitUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(1);
    }
    return true;
}

// Processes events for a while; for checks that something does NOT happen.
inline void spinFor(std::chrono::milliseconds duration) {
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired())
        QTest::qWait(1);
}

template <typename T> struct TaskOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;

    // Rethrows the failure as the given type and hands it back; nothing when the task
    // succeeded or failed otherwise.
    template <typename E> std::optional<E> errorAs() const {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &failure) {
            return failure;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace detail {
template <typename T>
QCoro::Task<> recordOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace();
        } else {
            outcome->value = co_await task;
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}
} // namespace detail

// Lets the task run on; the outcome fills in when it ends.
template <typename T> std::shared_ptr<TaskOutcome<T>> startTask(QCoro::Task<T> task) {
    auto outcome = std::make_shared<TaskOutcome<T>>();
    detail::recordOutcome(std::move(task), outcome);
    return outcome;
}

// Runs the task to its end (or until `timeout`, leaving `finished` false).
template <typename T>
std::shared_ptr<TaskOutcome<T>>
runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto outcome = startTask(std::move(task));
    waitUntil([&] { return outcome->finished; }, timeout);
    return outcome;
}

} // namespace kestrevale
