#pragma once

#include <QTimer>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace kestrevale {

// A queue with one consumer coroutine that awaits its elements in order. Producers push from
// ordinary code (socket slots, timers); the waiting consumer is resumed from the event loop,
// never from inside push() or close(), so a consumer that reacts by changing the producer's
// state cannot re-enter the code that is delivering.
//
// Everything happens on the thread that owns the event loop; there is no locking.
template <typename T> class AsyncQueue : public std::enable_shared_from_this<AsyncQueue<T>> {
    struct PrivateTag {};

public:
    explicit AsyncQueue(PrivateTag) {}
    static std::shared_ptr<AsyncQueue> create() {
        return std::make_shared<AsyncQueue>(PrivateTag{});
    }

    AsyncQueue(const AsyncQueue &) = delete;
    AsyncQueue &operator=(const AsyncQueue &) = delete;

    // Ignored once the queue is closed.
    void push(T value) {
        if (closed_)
            return;
        items_.push_back(std::move(value));
        scheduleResume();
    }

    // The consumer's next await yields nothing, even when elements were still buffered.
    void close() {
        if (closed_)
            return;
        closed_ = true;
        items_.clear();
        scheduleResume();
    }

    bool isClosed() const { return closed_; }
    std::size_t size() const { return items_.size(); }

    // Awaitable: the next element, or nothing once the queue is closed. One consumer at a time.
    auto next() {
        struct Awaiter {
            std::shared_ptr<AsyncQueue> queue;

            bool await_ready() const noexcept { return queue->closed_ || !queue->items_.empty(); }
            void await_suspend(std::coroutine_handle<> handle) noexcept { queue->waiter_ = handle; }
            std::optional<T> await_resume() {
                if (queue->closed_ || queue->items_.empty())
                    return std::nullopt;
                std::optional<T> value(std::move(queue->items_.front()));
                queue->items_.pop_front();
                return value;
            }
        };
        return Awaiter{this->shared_from_this()};
    }

private:
    void scheduleResume() {
        if (!waiter_ || resumeScheduled_)
            return;
        resumeScheduled_ = true;
        QTimer::singleShot(0, [weak = this->weak_from_this()] {
            const auto queue = weak.lock();
            if (!queue)
                return;
            queue->resumeScheduled_ = false;
            const auto handle = std::exchange(queue->waiter_, nullptr);
            if (handle)
                handle.resume();
        });
    }

    std::deque<T> items_;
    bool closed_ = false;
    bool resumeScheduled_ = false;
    std::coroutine_handle<> waiter_;
};

} // namespace kestrevale
