/*
 * Moves detection of a message body's quoted history onto a worker pool and chains it after the
 * image pass. `render` first awaits the render service on the calling thread. It then gives the
 * rewritten HTML and the plain text to `detect`, which runs the detector on the pool through
 * `run`.
 */
#include "rendering/MessageBodyWorker.h"

namespace kestrevale {

QCoro::Task<QuotedHistoryDetector::Detection>
MessageBodyWorker::detect(QString html, QString plainText, QThreadPool &pool) {
    return run(
        [html = std::move(html), plainText = std::move(plainText)] {
            return QuotedHistoryDetector::detect(html, plainText);
        },
        pool);
}

QCoro::Task<RenderedMessageBody> MessageBodyWorker::render(const MessageBodyRenderService &service,
                                                           ThreadMessage message,
                                                           std::optional<SupabaseSession> session,
                                                           bool allowRemoteImages,
                                                           QThreadPool &pool) {
    const MessageBodyRenderService::RewrittenHtml rewritten =
        co_await service.render(message, std::move(session), allowRemoteImages);
    // Detection reads the rewritten HTML, so it sees images already embedded or removed by the
    // first pass.
    const QuotedHistoryDetector::Detection detection =
        co_await detect(rewritten.html, message.plainTextBody, pool);
    co_return RenderedMessageBody::make(detection, rewritten.blockedRemoteImageCount);
}

} // namespace kestrevale
