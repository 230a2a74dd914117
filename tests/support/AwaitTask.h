#pragma once

// Blocks on a QCoro task by spinning a local event loop, and rethrows what the task threw.
//
// Use this instead of QCoro::waitFor in tests: QCoro 0.8's waitFor never leaves its event loop
// when the awaited task throws, so a failing call hangs the test instead of failing it.

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace kestrevale {

namespace detail {

template <typename T>
QCoro::Task<> runToCompletion(QCoro::Task<T> &task, std::optional<T> &result,
                              std::exception_ptr &error, bool &done, QEventLoop &loop) {
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> runToCompletion(QCoro::Task<> &task, std::exception_ptr &error, bool &done,
                                     QEventLoop &loop) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

template <typename T> T awaitTask(QCoro::Task<T> task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::runToCompletion(task, error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto runner = detail::runToCompletion(task, result, error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace kestrevale
