/*
 * Checks how the model turns messages into rendered bodies through renderedBody. Remote images
 * stay blocked unless that message's id was allowed, and sign-out clears the allowances. A very
 * large, badly nested HTML body is read on the shared worker pool while the GUI thread's event
 * loop keeps running. A message without HTML is read from its plain text. Image fetches are
 * observed through a local HitCountingServer, whose hit count shows whether any request actually
 * left the renderer.
 */
#include "app_model/SignedInComposeFixture.h"

#include "platform/WorkerPool.h"
#include "support/HitCountingServer.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_bodies_test {

using BodiesTest = SignedInComposeFixture;

// Builds a t1 message whose HTML holds two img tags pointing at the given server. A blocked render
// reports 2, and an allowed one makes at least two requests to that server.
ThreadMessage messageWithRemoteImages(const QString &id, const HitCountingServer &host) {
    return ThreadMessage{
        .id = id,
        .linkedAccountID = QStringLiteral("acc-1"),
        .threadID = QStringLiteral("t1"),
        .plainTextBody = QStringLiteral("Hello there."),
        .htmlBody = QStringLiteral("<p>Hello there.</p><img src=\"%1\"><img src=\"%2\">")
                        .arg(host.url(QStringLiteral("/pixel.gif")).toString(),
                             host.url(QStringLiteral("/banner.png")).toString()),
    };
}

TEST_F(BodiesTest, RemoteImagesLoadOnlyForMessagesTheUserAllowed) {
    HitCountingServer imageHost;
    const ThreadMessage message = messageWithRemoteImages(QStringLiteral("m-remote"), imageHost);
    const ThreadMessage another = messageWithRemoteImages(QStringLiteral("m-other"), imageHost);

    RenderedMessageBody body = awaitTask(model().renderedBody(message));
    EXPECT_EQ(body.blockedRemoteImageCount, 2);
    EXPECT_EQ(body.authored.plainText.trimmed(), QStringLiteral("Hello there."));
    // Gives any stray image fetch time to reach the server before zero hits are asserted.
    spinFor(50ms);
    EXPECT_EQ(imageHost.hits(), 0);

    model().allowRemoteImages(message.id);
    body = awaitTask(model().renderedBody(message));
    EXPECT_EQ(body.blockedRemoteImageCount, 0);
    // At least two rather than exactly two, so extra fetches of the same images do not fail the
    // test.
    EXPECT_GE(imageHost.hits(), 2);

    // The choice is per message.
    const int hitsSoFar = imageHost.hits();
    EXPECT_EQ(awaitTask(model().renderedBody(another)).blockedRemoteImageCount, 2);

    // Sign-out forgets every choice.
    model().signOut();
    EXPECT_TRUE(model().remoteImagesEnabledMessageIDs().isEmpty());
    EXPECT_EQ(awaitTask(model().renderedBody(message)).blockedRemoteImageCount, 2);
    spinFor(50ms);
    EXPECT_EQ(imageHost.hits(), hitsSoFar);
}

// About a megabyte of markup built to make a reader choke: tags that never close, nesting far
// beyond any mail program's, and a reply marker at the very end.
ThreadMessage hostileMessage() {
    // The first loop repeats tags whose quotes are never closed up to 512*1024 UTF-16 units. The
    // second loop adds bare blockquote openings up to 1024*1024.
    QString html = QStringLiteral("<p>Answer:</p>");
    while (html.size() < 512 * 1024)
        html += QStringLiteral("<blockquote type='cit<div class='gmail ");
    while (html.size() < 1024 * 1024)
        html += QStringLiteral("<blockquote>");
    // The quoted reply sits at the very end, so the expected authored text "Answer:" shows the
    // reader still separated it after all the markup.
    html += QStringLiteral("Old<br>On Mon, Ada wrote:<br>&gt; q");
    return ThreadMessage{.id = QStringLiteral("m-hostile"),
                         .plainTextBody = QStringLiteral("Answer:\n\nOn Mon, Ada wrote:\n> q"),
                         .htmlBody = html};
}

TEST_F(BodiesTest, AHostileBodyIsReadOffTheGuiThreadWhileItsEventsGoOn) {
    // The worker pool gets one thread, held busy, so the body's reading can only wait for it:
    // meanwhile the GUI thread's event loop must keep turning and the render stays unfinished.
    QThreadPool &pool = WorkerPool::shared();
    // Keeps the shared pool's old limit so it can be restored for later tests.
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    QSemaphore release;
    QSemaphore holding;
    // Occupies the only thread: it signals holding, then blocks on release until the test lets it
    // go.
    pool.start([&] {
        holding.release();
        release.acquire();
    });
    // Waits up to 5000 ms for the blocker to start, so the render cannot take the thread first.
    ASSERT_TRUE(holding.tryAcquire(1, 5000));

    const ThreadMessage message = hostileMessage();
    const auto render = startTask(model().renderedBody(message));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 1 ms timer counts event-loop turns. Five ticks with the render still unfinished show that
    // the GUI thread keeps running while the body waits for the pool.
    timer.start(1);
    EXPECT_TRUE(waitUntil([&] { return ticks >= 5; }));
    EXPECT_FALSE(render->finished);

    release.release();
    // Releasing the blocker lets the render run. The 60 s limit allows for reading about a
    // megabyte of markup.
    ASSERT_TRUE(waitUntil([&] { return render->finished; }, 60s));
    timer.stop();
    // Drains the pool before its old thread limit is put back.
    pool.waitForDone();
    pool.setMaxThreadCount(threads);
    ASSERT_TRUE(render->value);
    EXPECT_EQ(render->value->authored.plainText, QStringLiteral("Answer:"));
}

TEST_F(BodiesTest, AnEmptyHtmlBodyIsReadFromItsPlainText) {
    const ThreadMessage message{.id = QStringLiteral("m-plain"),
                                .plainTextBody = QStringLiteral("Only text.\n\n-- \nGrace")};
    const RenderedMessageBody body = awaitTask(model().renderedBody(message));
    // Only contains is checked, so the test does not pin down how the text after the "-- " line is
    // treated.
    EXPECT_TRUE(body.authored.plainText.contains(QStringLiteral("Only text.")));
    EXPECT_EQ(body.blockedRemoteImageCount, 0);
}

} // namespace desktop_app_model_bodies_test
} // namespace kestrevale::testing
