#include "rendering/MessageBodyWorker.h"

#include "RenderingTestPrinters.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"
#include "support/TestImages.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>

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

// A window whose every paint covers it with a translucent colour: a blend the raster engine
// splits into pieces for Qt's global pool once the area is large.
class TranslucentWindow final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(20, 40, 200, 128));
        ++paints;
    }
};

TEST(MessageBodyWorker, BodiesHoldingEveryWorkerLeaveTheWindowsPaintingFree) {
    // Every thread the bodies run on is held by a body that waits to be let go; should a paint
    // wait for one of them, the bound lets it go in the end so that the test fails, not hangs.
    const int threads = WorkerPool::shared().maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    std::atomic<int> finished{0};
    std::vector<std::shared_ptr<TaskOutcome<int>>> bodies;
    for (int body = 0; body < threads; ++body) {
        bodies.push_back(startTask(MessageBodyWorker::run([&, body] {
            started.release();
            release.tryAcquire(1, 30'000);
            ++finished;
            return body;
        })));
    }
    ASSERT_TRUE(started.tryAcquire(threads, 20'000));

    QImage canvas(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.fillRect(canvas.rect(), QColor(20, 40, 200, 128));
    }
    EXPECT_EQ(finished.load(), 0) << "a large fill waited for the bodies";
    EXPECT_NE(canvas.pixelColor(800, 600), QColor(Qt::white));

    TranslucentWindow window;
    window.resize(1440, 900);
    window.show();
    ASSERT_TRUE(waitForWindowExposed(&window));
    const int before = window.paints;
    window.repaint();
    EXPECT_GT(window.paints, before);
    EXPECT_EQ(finished.load(), 0) << "the window's paint waited for the bodies";

    release.release(threads);
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(bodies.begin(), bodies.end(),
                           [](const auto &outcome) { return outcome->finished; });
    }));
    EXPECT_EQ(finished.load(), threads);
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
