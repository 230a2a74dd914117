#pragma once

// Helpers for tests of coroutine and event-loop code: spin the loop until something holds, and
// run a task in the background while keeping its result or failure for later checks.

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace kestrevale {

// How much longer than the plain build on a quiet machine a wait may take here. The sanitizer
// build runs several times slower, and KESTREVALE_TEST_TIME_SCALE (a factor CI or a soak run sets
// for a loaded machine) multiplies on top. Every deadline a test waits under goes through it, so
// a slow machine makes a test slower, never red; a wait that holds still returns as soon as it
// does.
inline double testTimeScale() {
    static const double scale = [] {
        double build = 1.0;
#if defined(__SANITIZE_ADDRESS__)
        build = 3.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        build = 3.0;
#endif
#endif
        bool ok = false;
        const double fromEnvironment =
            qEnvironmentVariable("KESTREVALE_TEST_TIME_SCALE").toDouble(&ok);
        return build * (ok && fromEnvironment > 0 ? fromEnvironment : 1.0);
    }();
    return scale;
}

// `bound` as a deadline for this build and machine.
inline std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds bound) {
    return std::chrono::milliseconds(qint64(double(bound.count()) * testTimeScale()));
}

// The bound of a wait that names none: generous, since it only matters when the test fails.
inline constexpr std::chrono::milliseconds defaultWaitBound = std::chrono::seconds(20);

// Processes events until `condition` holds; false when the (scaled) `bound` passed first.
inline bool waitUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds bound = defaultWaitBound) {
    QDeadlineTimer deadline(scaledDeadline(bound));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(1);
    }
    return true;
}

// Waits for `spy` to record one more signal than it held when called (QSignalSpy::wait with a
// scaled deadline).
inline bool waitForSignal(QSignalSpy &spy, std::chrono::milliseconds bound = defaultWaitBound) {
    const qsizetype before = spy.count();
    return waitUntil([&] { return spy.count() > before; }, bound);
}

// QTest's window waits under the scaled deadline.
template <typename Window>
bool waitForWindowExposed(Window *window, std::chrono::milliseconds bound = defaultWaitBound) {
    return QTest::qWaitForWindowExposed(window, int(scaledDeadline(bound).count()));
}
template <typename Window>
bool waitForWindowActive(Window *window, std::chrono::milliseconds bound = defaultWaitBound) {
    return QTest::qWaitForWindowActive(window, int(scaledDeadline(bound).count()));
}

// Processes events for a while; only for checks that something does NOT happen (a wait for
// something that should happen is a waitUntil).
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

// Runs the task to its end (or until the scaled `timeout`, leaving `finished` false).
template <typename T>
std::shared_ptr<TaskOutcome<T>> runTask(QCoro::Task<T> task,
                                        std::chrono::milliseconds timeout = defaultWaitBound) {
    auto outcome = startTask(std::move(task));
    waitUntil([&] { return outcome->finished; }, timeout);
    return outcome;
}

} // namespace kestrevale
