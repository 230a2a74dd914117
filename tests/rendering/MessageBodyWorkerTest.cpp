#include "rendering/MessageBodyWorker.h"

#include "RenderingTestPrinters.h"
#include "support/AwaitTask.h"
#include "support/TestImages.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestrevale;

namespace message_body_worker_test {

// About a megabyte of markup a backtracking matcher or an unbounded import would choke on:
// tags that never close, nesting far beyond any mail program's, and a reply marker at the end.
QString hostileBody() {
    QString html = QStringLiteral("<p>Answer:</p>");
    while (html.size() < 512 * 1024)
        html += QStringLiteral("<blockquote type='cit<div class='gmail ");
    while (html.size() < 1024 * 1024)
        html += QStringLiteral("<blockquote>");
    return html + QStringLiteral("Old<br>On Mon, Ada wrote:<br>&gt; q");
}

TEST(MessageBodyWorker, KeepsTheGuiThreadTurningWhileItDetects) {
    QThread *const guiThread = QThread::currentThread();
    const QString html = hostileBody();
    const QString plain = QStringLiteral("Answer:\n\nOn Mon, Ada wrote:\n> q");

    // The work waits for a tick of a timer on the GUI thread before it starts, so it can only
    // finish while that thread's event loop keeps turning.
    QSemaphore ticked;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        ticked.release();
    });
    timer.start(1);
    QThread *workThread = nullptr;
    bool sawTick = false;
    const auto detection = awaitTask([&]() -> QCoro::Task<QuotedHistoryDetector::Detection> {
        auto result = co_await MessageBodyWorker::run([&] {
            workThread = QThread::currentThread();
            sawTick = ticked.tryAcquire(1, 60'000);
            return QuotedHistoryDetector::detect(html, plain);
        });
        EXPECT_EQ(QThread::currentThread(), guiThread) << "resumes on the awaiting thread";
        co_return result;
    }());
    timer.stop();

    EXPECT_TRUE(sawTick);
    EXPECT_GT(ticks, 0);
    EXPECT_NE(workThread, guiThread);
    EXPECT_EQ(detection, QuotedHistoryDetector::detect(html, plain));
    EXPECT_EQ(detection.confidence, QuotedHistoryDetector::Confidence::strong);
    EXPECT_EQ(detection.authored.plainText, QStringLiteral("Answer:"));
    EXPECT_EQ(awaitTask(MessageBodyWorker::detect(html, plain)), detection);
}

TEST(MessageBodyWorker, RendersImagesOnTheCallingThreadAndDetectsOnThePool) {
    int loads = 0;
    QThread *loadThread = nullptr;
    const MessageBodyRenderService service(
        [&](SupabaseSession, QString, QString, QString) -> QCoro::Task<FetchedMessageAttachment> {
            ++loads;
            loadThread = QThread::currentThread();
            co_return FetchedMessageAttachment{TestImages::png(), QStringLiteral("image/png")};
        });
    ThreadMessage message;
    message.id = QStringLiteral("message-1");
    message.htmlBody = QStringLiteral(
        "<p>See <img src='cid:logo'> and <img src='https://example.com/a.png'></p>"
        "<div class='gmail_quote'>On Mon, Ada wrote:<blockquote>old</blockquote></div>");
    message.plainTextBody = QStringLiteral("See the logo");
    MessageAttachment logo;
    logo.attachmentID = QStringLiteral("att-1");
    logo.contentID = QStringLiteral("logo");
    logo.mimeType = QStringLiteral("image/png");
    message.attachments = {logo};
    std::optional<SupabaseSession> session{SupabaseSession{}};
    session->accessToken = QStringLiteral("access");

    QThreadPool pool;
    const RenderedMessageBody body =
        awaitTask(MessageBodyWorker::render(service, message, session, false, pool));

    EXPECT_EQ(loads, 1);
    EXPECT_EQ(loadThread, QThread::currentThread());
    const MessageBodyRenderService::RewrittenHtml rewritten =
        awaitTask(service.render(message, session, false));
    const RenderedMessageBody expected = RenderedMessageBody::make(
        QuotedHistoryDetector::detect(rewritten.html, message.plainTextBody), 1);
    EXPECT_EQ(body.authored, expected.authored);
    EXPECT_EQ(body.quotedHistory, expected.quotedHistory);
    EXPECT_EQ(body.blockedRemoteImageCount, 1);
    ASSERT_TRUE(body.quotedHistory.has_value());
    EXPECT_EQ(body.authored.plainText, QStringLiteral("See  and")) << "the image leaves its space";
    EXPECT_TRUE(body.authored.attributedText.attributesAt(4).image.has_value());
}
} // namespace message_body_worker_test
