#pragma once

#include "platform/WorkerPool.h"
#include "rendering/MessageBodyRenderService.h"
#include "rendering/QuotedHistoryDetector.h"
#include "rendering/RenderedMessageBody.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>

namespace kestrevale {

// Takes body processing off the GUI thread. Reading a long HTML body and finding its quoted
// history take from milliseconds to a good part of a second; on the GUI thread that would stall
// typing and painting. The work runs on a thread pool (the application's own worker pool unless
// another is given, never Qt's global one, which the window's painting waits on) and the awaiting
// coroutine resumes on its own thread, through that thread's event loop. Body processing keeps no
// shared state, so calls for different messages may overlap.
class MessageBodyWorker {
public:
    // UTF-16 units of body (HTML and plain text together) above which no part of the body's
    // processing runs on the GUI thread, not even the reader's first rendering: such a body takes
    // longer to read than a frame lasts.
    static constexpr qsizetype largeBodyLength = 64 * 1024;

    // Runs `work` on the pool and gives its result back on the awaiting thread. A caller that
    // stops awaiting leaves the work to finish on its own; its result is then dropped.
    template <typename Work>
    static QCoro::Task<std::invoke_result_t<Work>> run(Work work,
                                                       QThreadPool &pool = WorkerPool::shared());

    static QCoro::Task<QuotedHistoryDetector::Detection>
    detect(QString html, QString plainText, QThreadPool &pool = WorkerPool::shared());

    // The reader's full rendering of one message: the image pass on the calling thread, which
    // owns the render service's network manager, then the detection of its result on the pool.
    // The service is only used before the first suspension. Pass the message and the session as
    // values of their own types: g++ 12 destroys a temporary passed to a coroutine twice.
    static QCoro::Task<RenderedMessageBody> render(const MessageBodyRenderService &service,
                                                   ThreadMessage message,
                                                   std::optional<SupabaseSession> session,
                                                   bool allowRemoteImages,
                                                   QThreadPool &pool = WorkerPool::shared());
};

namespace detail {
template <typename Result> QCoro::Task<Result> resultOf(QFuture<Result> future) {
    co_return co_await future;
}
} // namespace detail

// Not a coroutine itself: g++ 12 destroys a coroutine's by-value parameter twice when it is
// passed a temporary, as a lambda here usually is.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> MessageBodyWorker::run(Work work, QThreadPool &pool) {
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    WorkerPool::start(
        [promise, work = std::move(work)]() mutable {
            promise->addResult(work());
            promise->finish();
        },
        pool);
    return detail::resultOf(future);
}

} // namespace kestrevale
