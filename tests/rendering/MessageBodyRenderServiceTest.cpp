/*
 * Tests MessageBodyRenderService, which rewrites each image tag of a message's HTML body and
 * returns the new HTML with a count of remote images it held back. Data sources stay as they are.
 * A cid source becomes a data URL built from an attachment fetched through the loader. An http or
 * https source is fetched and embedded when remote images are allowed; otherwise it is removed and
 * counted. Any other source, a failed fetch, an oversized reply or a missing session removes the
 * tag without counting it. The fixture starts a fake HTTP server and builds the service over a
 * recording FakeAttachments loader, and the local render helper blocks until the coroutine
 * finishes. Further tests cover placeholderRender, the control-plane loader, hostile bodies, and
 * the service being destroyed while a render is still running.
 */
#include "rendering/MessageBodyRenderService.h"
#include "rendering/MessageBodyWorker.h"
#include "rendering/QuotedHistoryDetector.h"
#include "rendering/RenderedMessageBody.h"

#include "services/AsyncLatch.h"
#include "services/control_plane/ControlPlaneClient.h"

#include "RenderingTestPrinters.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeHttpServer.h"
#include "support/FileAccessWatch.h"
#include "support/HitCountingServer.h"
#include "support/TestImages.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrevale;
using namespace std::chrono_literals;
using RewrittenHtml = MessageBodyRenderService::RewrittenHtml;

namespace message_body_render_service_test {

// Image and attachment sizes are tested at exactly this many bytes (embedded) and one byte more
// (removed).
constexpr qsizetype cap = MessageBodyRenderService::maximumImageBytes;

// The access token "access" shows up in the recorded loader calls and in the Bearer header of the
// control-plane test.
SupabaseSession session() {
    SupabaseSession value;
    value.accessToken = QStringLiteral("access");
    value.refreshToken = QStringLiteral("refresh");
    value.user.id = QStringLiteral("user-1");
    return value;
}

// A null pointer leaves that field unset; the tests use this for an attachment without an id,
// which must never be requested.
MessageAttachment attachment(const char *attachmentID, const char *contentID,
                             const char *mimeType = "image/png") {
    MessageAttachment value;
    if (attachmentID)
        value.attachmentID = QString::fromLatin1(attachmentID);
    if (contentID)
        value.contentID = QString::fromLatin1(contentID);
    value.mimeType = QString::fromLatin1(mimeType);
    return value;
}

ThreadMessage message(const QString &html, QList<MessageAttachment> attachments = {}) {
    ThreadMessage value;
    value.id = QStringLiteral("message-1");
    value.linkedAccountID = QStringLiteral("account-1");
    value.htmlBody = html;
    value.attachments = std::move(attachments);
    return value;
}

// Builds the form an embedded image is expected to take: a base64 data URL carrying the given MIME
// type.
QString data(const QByteArray &bytes, const char *mimeType = "image/png") {
    return QStringLiteral("data:%1;base64,%2")
        .arg(QLatin1String(mimeType), QString::fromLatin1(bytes.toBase64()));
}

// Attachments by id, as the control plane would send them; an id it does not know throws.
class FakeAttachments {
public:
    QHash<QString, FetchedMessageAttachment> byID;
    QStringList calls;

    // The lambda captures this, so FakeAttachments must outlive the service. The fixture declares
    // attachments before service, so it is built first and destroyed last. Each call is recorded
    // before the lookup, so ids that throw still appear in calls.
    MessageBodyRenderService::AttachmentLoader loader() {
        return [this](SupabaseSession used, QString account, QString messageID,
                      QString attachmentID) -> QCoro::Task<FetchedMessageAttachment> {
            calls.append(QStringList{used.accessToken, account, messageID, attachmentID}.join(
                QLatin1Char('|')));
            if (!byID.contains(attachmentID))
                throw std::runtime_error("Request failed.");
            co_return byID.value(attachmentID);
        };
    }
};

// QCoro::waitFor runs an event loop until the render finishes. The default argument supplies a
// session; pass std::nullopt to render without one.
RewrittenHtml render(const MessageBodyRenderService &service, const ThreadMessage &value,
                     bool allowRemote, std::optional<SupabaseSession> used = session()) {
    return QCoro::waitFor(service.render(value, used, allowRemote));
}

class MessageBodyRenderServiceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QString remote(const QString &path) const { return server.url(path).toString(); }

    FakeAttachments attachments;
    FakeHttpServer server;
    MessageBodyRenderService service{attachments.loader()};
};

TEST_F(MessageBodyRenderServiceTest, LeavesHtmlWithoutImagesAndDataImagesAlone) {
    // A leading space inside the quotes and an upper-case scheme still mark a data image, so the
    // body comes back unchanged with a count of 0.
    const QString html = QStringLiteral("<p>Hi</p><img alt=x src=\" DATA:image/png;base64,AAAA \">"
                                        "<img src='data:image/gif;base64,R0lG'>");
    EXPECT_EQ(render(service, message(html), false), (RewrittenHtml{html, 0}));
    EXPECT_EQ(render(service, message(QStringLiteral("plain")), true),
              (RewrittenHtml{QStringLiteral("plain"), 0}));
}

TEST_F(MessageBodyRenderServiceTest, BlocksAndCountsRemoteImagesWithoutFetchingThem) {
    HitCountingServer watched;
    // Tag 2 has upper-case tag and attribute names and an "HTTP" scheme; tag 3 has a leading space
    // inside its quotes. All three still count as remote, giving "abc" and 3.
    const QString html = QStringLiteral("a<img src=\"%1\">b<IMG SRC='%2'>c<img src=\" %1\">")
                             .arg(watched.url(QStringLiteral("/1.png")).toString(),
                                  watched.url(QStringLiteral("/2.png"))
                                      .toString()
                                      .replace(QStringLiteral("http"), QStringLiteral("HTTP")));
    EXPECT_EQ(render(service, message(html), false), (RewrittenHtml{QStringLiteral("abc"), 3}));
    EXPECT_EQ(MessageBodyRenderService::placeholderRender(message(html), false),
              (RewrittenHtml{QStringLiteral("abc"), 3}));
    // Lets any request that was queued reach the watching server before its hits are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(watched.hits(), 0);
}

TEST_F(MessageBodyRenderServiceTest, EmbedsAllowedRemoteImagesFetchedWithoutCookiesOrCache) {
    const QByteArray png = TestImages::png();
    // The reply's type is upper-case and carries a parameter, yet the expected data URL uses
    // "image/png". The reply also sets a cookie and allows caching for an hour.
    server.on("GET", QStringLiteral("/logo.png"),
              FakeHttpReply::status(200, png, "IMAGE/PNG; charset=binary")
                  .withHeader("Set-Cookie", "tracker=1; Path=/")
                  .withHeader("Cache-Control", "max-age=3600"));
    const QString html = QStringLiteral("<img src=\"%1\"><img src=%1>").arg(remote("/logo.png"));

    const RewrittenHtml first = render(service, message(html), true);
    EXPECT_EQ(first.html, QStringLiteral("<img src=\"%1\"><img src=%1>").arg(data(png)))
        << "quoted sources keep their quotes, unquoted ones stay unquoted";
    EXPECT_EQ(first.blockedRemoteImageCount, 0);

    ASSERT_EQ(server.requestCount(), 2) << "the second copy is fetched again, not cached";
    for (const FakeHttpRequest &request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("accept"), "image/*");
        // No cookie on the second request shows that the first reply's Set-Cookie was not kept.
        EXPECT_FALSE(request.hasHeader("cookie"));
        EXPECT_FALSE(request.hasHeader("authorization"));
    }
}

TEST_F(MessageBodyRenderServiceTest, ALongBodyIsReadOnThePoolAndRewrittenAsAShortOneIs) {
    const QByteArray png = TestImages::png();
    server.on("GET", QStringLiteral("/logo.png"), FakeHttpReply::status(200, png, "image/png"));
    const QString text = QStringLiteral("<p>%1</p>").arg(QString(70'000, QLatin1Char('x')));
    const QString kept = QStringLiteral("<img src='data:image/gif;base64,R0lG'>");
    const QString html =
        text + kept +
        QStringLiteral("<img src=\"%1\"><img src='file:///etc/x'>end").arg(remote("/logo.png"));
    // Guards that the body really is long enough to take the large-body path, so a later change to
    // that threshold cannot quietly skip it.
    ASSERT_GT(html.size(), MessageBodyWorker::largeBodyLength);

    // With remote images blocked, the remote tag is removed and counted and the file tag is
    // removed uncounted. The data image is kept.
    EXPECT_EQ(render(service, message(html), false),
              (RewrittenHtml{text + kept + QStringLiteral("end"), 1}));
    EXPECT_EQ(
        render(service, message(html), true),
        (RewrittenHtml{text + kept + QStringLiteral("<img src=\"%1\">end").arg(data(png)), 0}));
    // Only the allowed render fetched anything, so the server saw a single request across both
    // renders.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(MessageBodyRenderServiceTest, RemovesRemoteImagesThatFailWithoutCountingThem) {
    QTemporaryDir directory;
    const QString secret = FileAccessWatch::createFile(
        directory.filePath(QStringLiteral("secret.png")), TestImages::png());
    // Watches the local file so the test can show that no failure path, including a redirect to a
    // file URL, ever reads it.
    FileAccessWatch watch(secret);
    const QByteArray png = TestImages::png();

    struct Row {
        const char *name;
        FakeHttpReply reply;
    };
    // Every row must come out as "xy" with a count of 0. Among the rows: a reply type carrying
    // markup is refused, and a Content-Length one byte over the cap is refused before the body is
    // read.
    const QList<Row> rows = {
        {"not found", FakeHttpReply::status(404, png, "image/png")},
        {"server error", FakeHttpReply::status(500, png, "image/png")},
        {"not an image", FakeHttpReply::status(200, "<html>", "text/html")},
        {"no type", FakeHttpReply::status(200, png)},
        {"type with markup", FakeHttpReply::status(200, png, "image/png\"><script>")},
        {"dropped connection", FakeHttpReply::dropConnection()},
        {"not http", FakeHttpReply::raw("garbage\r\n\r\n")},
        {"announced too large", FakeHttpReply::status(200, png, "image/png")
                                    .withHeader("Content-Length", QByteArray::number(cap + 1))},
        {"redirect to a file", FakeHttpReply::status(302).withHeader(
                                   "Location", QUrl::fromLocalFile(secret).toEncoded())},
        {"credentials asked", FakeHttpReply::status(401, png, "image/png")
                                  .withHeader("WWW-Authenticate", "Basic realm=\"x\"")},
    };
    for (const Row &row : rows) {
        // Each row registers its reply on /image before that row's render.
        server.on("GET", QStringLiteral("/image"), row.reply);
        const QString html = QStringLiteral("x<img src='%1'>y").arg(remote("/image"));
        EXPECT_EQ(render(service, message(html), true), (RewrittenHtml{QStringLiteral("xy"), 0}))
            << row.name;
    }
    EXPECT_FALSE(watch.wasAccessed());

    // Not a URL at all once the spaces inside the quotes are kept.
    EXPECT_EQ(
        render(service, message(QStringLiteral("<img src=' http://exa mple.com/a.png'>")), true),
        (RewrittenHtml{QString(), 0}));
}

TEST_F(MessageBodyRenderServiceTest, CapsRemoteImagesAtTenMebibytes) {
    QByteArray exact = TestImages::png();
    // A real PNG header followed by zero padding up to exactly cap bytes, which must still be
    // embedded.
    exact.append(QByteArray(cap - exact.size(), '\0'));
    server.on("GET", QStringLiteral("/exact"), FakeHttpReply::status(200, exact, "image/png"));
    // Without a Content-Length the body itself is measured while it arrives.
    server.on("GET", QStringLiteral("/over"),
              FakeHttpReply::raw("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                                 "Connection: close\r\n\r\n" +
                                 exact + "!"));

    // Ten mebibytes over loopback can outlast the usual time limit on a busy machine; the size
    // is what is tested here, so the time is left out of it.
    const MessageBodyRenderService patient(attachments.loader(), scaledDeadline(60s));
    const RewrittenHtml embedded =
        render(patient, message(QStringLiteral("<img src='%1'>").arg(remote("/exact"))), true);
    EXPECT_EQ(embedded.html, QStringLiteral("<img src='%1'>").arg(data(exact)));
    EXPECT_EQ(render(patient, message(QStringLiteral("<img src='%1'>").arg(remote("/over"))), true),
              (RewrittenHtml{QString(), 0}));
}

TEST_F(MessageBodyRenderServiceTest, GivesUpOnSlowRemoteImages) {
    // A 150 ms limit: /never never answers and /late answers only after 2 s, so both tags are
    // removed uncounted.
    MessageBodyRenderService impatient(attachments.loader(), 150ms);
    server.on("GET", QStringLiteral("/never"), FakeHttpReply::never());
    server.on("GET", QStringLiteral("/late"),
              FakeHttpReply::status(200, TestImages::png(), "image/png").after(2s));
    const QString html =
        QStringLiteral("a<img src='%1'>b<img src='%2'>c").arg(remote("/never"), remote("/late"));
    EXPECT_EQ(render(impatient, message(html), true), (RewrittenHtml{QStringLiteral("abc"), 0}));
}

TEST_F(MessageBodyRenderServiceTest, EmbedsInlineAttachmentsByContentID) {
    const QByteArray png = TestImages::png();
    attachments.byID = {
        {QStringLiteral("att-logo"), {png, QStringLiteral("image/png")}},
        {QStringLiteral("att-empty-type"), {png, QString()}},
        {QStringLiteral("att-octet"), {png, QStringLiteral("application/octet-stream")}},
        {QStringLiteral("att-markup"), {png, QStringLiteral("image/png\" onerror=\"x")}},
    };
    const ThreadMessage value =
        message(QStringLiteral("1<img src=\"cid:%3CLogo%40Example.COM%3E\">"
                               "2<img src='CID:empty@x'>"
                               "3<img src=cid:octet@x>"
                               "4<img src='cid:markup@x'>"
                               "5<img src='cid:no-id@x'>"
                               "6<img src='cid:unknown@x'>"
                               "7<img src='cid:throws@x'>"
                               "8<img src='cid:%zz@x'>"
                               "9<img src='cid:<>'>"),
                {attachment("att-doc", "logo@example.com", "application/pdf"),
                 attachment("att-logo", "logo@example.com", "IMAGE/PNG"),
                 attachment("att-second", "logo@example.com"),
                 attachment("att-empty-type", "empty@x", "image/jpeg"),
                 attachment("att-octet", "octet@x", "image/png"),
                 attachment("att-markup", "markup@x"), attachment(nullptr, "no-id@x"),
                 attachment("att-throws", "throws@x"), attachment("att-percent", "%zz@x")});

    const RewrittenHtml rewritten = render(service, value, false);
    EXPECT_EQ(rewritten.html, QStringLiteral("1<img src=\"%1\">2<img src='%2'>3456789")
                                  .arg(data(png), data(png, "image/jpeg")));
    EXPECT_EQ(rewritten.blockedRemoteImageCount, 0);
    // Last tag first; a tag without a usable attachment is never asked for.
    EXPECT_EQ(attachments.calls,
              (QStringList{QStringLiteral("access|account-1|message-1|att-percent"),
                           QStringLiteral("access|account-1|message-1|att-throws"),
                           QStringLiteral("access|account-1|message-1|att-markup"),
                           QStringLiteral("access|account-1|message-1|att-octet"),
                           QStringLiteral("access|account-1|message-1|att-empty-type"),
                           QStringLiteral("access|account-1|message-1|att-logo")}));
}

TEST_F(MessageBodyRenderServiceTest, CapsAttachmentsAtTenMebibytes) {
    // The bytes are not a real image; only the size and the stated image type decide. One byte
    // over the cap removes the tag and leaves just "|".
    QByteArray exact(cap, 'x');
    attachments.byID = {{QStringLiteral("exact"), {exact, QStringLiteral("image/png")}},
                        {QStringLiteral("over"), {exact + "x", QStringLiteral("image/png")}}};
    const ThreadMessage value =
        message(QStringLiteral("<img src='cid:exact'>|<img src='cid:over'>"),
                {attachment("exact", "exact"), attachment("over", "over")});
    EXPECT_EQ(render(service, value, false).html,
              QStringLiteral("<img src='%1'>|").arg(data(exact)));
}

TEST_F(MessageBodyRenderServiceTest, WithoutASessionInlineImagesAreRemovedUncounted) {
    attachments.byID = {{QStringLiteral("a"), {TestImages::png(), QStringLiteral("image/png")}}};
    const ThreadMessage value =
        message(QStringLiteral("x<img src='cid:a'>y"), {attachment("a", "a")});
    // Even with remote images allowed, a missing session removes the cid tag, leaves it uncounted
    // and never calls the loader.
    EXPECT_EQ(render(service, value, true, std::nullopt), (RewrittenHtml{QStringLiteral("xy"), 0}));
    EXPECT_TRUE(attachments.calls.isEmpty());
}

TEST_F(MessageBodyRenderServiceTest, RemovesEveryOtherKindOfSource) {
    QTemporaryDir directory;
    const QString secret = FileAccessWatch::createFile(
        directory.filePath(QStringLiteral("secret.png")), TestImages::png());
    FileAccessWatch watch(secret);
    // The local file URL, the bare file path, the relative path, the empty source, javascript and
    // ftp are all removed without being counted. In the last tag, data-src is read as the source
    // (as the scanner tests show), so it is judged by the file URL.
    const QString html =
        QStringLiteral("<img src='%1'><img src='%2'><img src='images/a.png'><img src=''>"
                       "<img src='javascript:alert(1)'><img src='ftp://example.com/a.png'>"
                       "<img data-src='%1' src='https://example.com/a.png'>")
            .arg(QUrl::fromLocalFile(secret).toString(), secret);
    EXPECT_EQ(render(service, message(html), true), (RewrittenHtml{QString(), 0}));
    EXPECT_FALSE(watch.wasAccessed());
}

TEST_F(MessageBodyRenderServiceTest, PlaceholderKeepsOnlyDataImages) {
    const QString kept = QStringLiteral("<img src='data:image/png;base64,AAAA'>");
    const QString html = QStringLiteral("%1<img src='cid:a'><img src='https://example.com/a'>"
                                        "<img src='https://example.com/b'><img src='a.png'>")
                             .arg(kept);
    const ThreadMessage value = message(html, {attachment("a", "a")});
    // placeholderRender fetches nothing: only data images survive. With remote images blocked,
    // only the two https tags are counted; the cid and relative tags are not.
    EXPECT_EQ(MessageBodyRenderService::placeholderRender(value, true), (RewrittenHtml{kept, 0}));
    EXPECT_EQ(MessageBodyRenderService::placeholderRender(value, false), (RewrittenHtml{kept, 2}));
}

// The bad input a mail body may carry, through the whole pass and the detector behind it.
TEST_F(MessageBodyRenderServiceTest, HostileBodiesNeitherCrashHangNorReachOut) {
    HitCountingServer watched;
    QTemporaryDir directory;
    const QString secret = FileAccessWatch::createFile(
        directory.filePath(QStringLiteral("secret.png")), TestImages::png());
    FileAccessWatch watch(secret);
    const QString file = QUrl::fromLocalFile(secret).toString();
    const QString net = watched.url(QStringLiteral("/t.png")).toString();

    QString large;
    // At least 5 MiB of UTF-16 units with a remote image in every paragraph. This sends the body
    // down the large-body path and gives it many blocked images.
    while (large.size() < 5 * 1024 * 1024)
        large += QStringLiteral("<p>") + QString(2000, u'w') +
                 QStringLiteral("<img src='%1'></p>").arg(net);

    // Each body only has to pass through render, RenderedMessageBody::make, the detector and
    // placeholderRender without crashing or hanging. Beyond that, only the label, the watched
    // server and the watched file are checked.
    const QStringList bodies = {
        QStringLiteral("<img src='%1'><img src=\"x>y\" alt='%2'>").arg(file, net),
        QStringLiteral("<img data-src='%1' src='%2'>").arg(net, file),
        QStringLiteral("<link rel=stylesheet href='%1'><body background='%2'>"
                       "<p style=\"background:url('%2')\">x</p>")
            .arg(file, net),
        QStringLiteral("<p>x</p><link rel=stylesheet href='%1'").arg(net),
        QStringLiteral("<pre>a\rb</pre><img src='cid:%zz%'>"),
        QStringLiteral("<div>").repeated(5000) + QStringLiteral("deep") +
            QStringLiteral("</div>").repeated(5000),
        QStringLiteral("<img src=x ").repeated(100000),
        QStringLiteral("😀 Hi<br>On Mon Ada wrote:<br>&gt; q"),
        large,
        QString(),
        QStringLiteral(" \n\t "),
    };
    for (const QString &html : bodies) {
        // Every body carries an attachment whose content id "%zz%" matches the cid in one body and
        // whose type holds markup.
        const ThreadMessage value = message(html, {attachment("a", "%zz%", "image/png\"><b>")});
        const RewrittenHtml rewritten = render(service, value, false);
        const auto body = RenderedMessageBody::make(
            QuotedHistoryDetector::detect(rewritten.html, QStringLiteral("plain")),
            rewritten.blockedRemoteImageCount);
        EXPECT_EQ(body.quotedHistoryLabel, QStringLiteral("Quoted history"));
        const RewrittenHtml placeholder = MessageBodyRenderService::placeholderRender(value, false);
        QuotedHistoryDetector::detect(placeholder.html, QString());
    }
    // Gives any stray request queued during the loop a chance to arrive before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(watched.hits(), 0);
    EXPECT_FALSE(watch.wasAccessed());
}

TEST_F(MessageBodyRenderServiceTest, LoadsInlineImagesFromTheControlPlane) {
    const QByteArray png = TestImages::png();
    server.on("GET", QStringLiteral("/api/actions/message-attachment"),
              FakeHttpReply::status(200, png, "image/png"));
    DesktopEnvironment environment;
    environment.controlPlaneURL = server.url();
    QNetworkAccessManager network;
    const ControlPlaneClient client(environment, network);
    // The loader goes through a real ControlPlaneClient pointed at the fake server.
    const MessageBodyRenderService wired(MessageBodyRenderService::controlPlaneLoader(client));

    const ThreadMessage value =
        message(QStringLiteral("<img src='cid:logo'>"), {attachment("att-9", "logo")});
    EXPECT_EQ(render(wired, value, false).html, QStringLiteral("<img src='%1'>").arg(data(png)));
    const FakeHttpRequest request = server.lastRequest();
    EXPECT_EQ(request.header("authorization"), "Bearer access");
    // The loader sends the account, message and attachment ids as query items, in this order.
    EXPECT_EQ(request.queryItems,
              (QList<std::pair<QString, QString>>{
                  {QStringLiteral("linkedAccountId"), QStringLiteral("account-1")},
                  {QStringLiteral("messageId"), QStringLiteral("message-1")},
                  {QStringLiteral("attachmentId"), QStringLiteral("att-9")}}));
}

// The service's loader reaches the client it was made over, which its owner may destroy right
// after the service: a render still running when the service goes loads nothing more.
TEST(MessageBodyRenderServiceLifetime, ARenderStillRunningWhenTheServiceGoesLoadsNothingMore) {
    // The loader records the id and then waits on the latch. Because the last tag is asked for
    // first, the render stalls inside att-second's request.
    const QByteArray png = TestImages::png();
    QStringList calls;
    AsyncLatch answer;
    auto service = std::make_unique<MessageBodyRenderService>(
        [&](SupabaseSession, QString, QString,
            QString attachmentID) -> QCoro::Task<FetchedMessageAttachment> {
            calls.append(attachmentID);
            co_await answer.wait();
            co_return FetchedMessageAttachment{png, QStringLiteral("image/png")};
        });
    const ThreadMessage value =
        message(QStringLiteral("<img src='cid:first@x'><img src='cid:second@x'>"),
                {attachment("att-first", "first@x"), attachment("att-second", "second@x")});
    const std::optional<SupabaseSession> used = session();
    const auto rendering = startTask(service->render(value, used, false));
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));

    // The service is destroyed while that request is pending; the latch is then opened so the
    // request can complete.
    service.reset();
    answer.open();
    ASSERT_TRUE(waitUntil([&] { return rendering->finished; }));
    // att-first is never requested, so the destroyed service led to no further loads. calls and
    // answer are captured by reference and stay valid because the test waits for the render to
    // finish.
    EXPECT_EQ(calls, QStringList{QStringLiteral("att-second")});
}

TEST(RenderedMessageBody, CarriesTheDetectionAndTheBlockedCount) {
    const auto detection = QuotedHistoryDetector::detect(
        QString(), QStringLiteral("Yes\n-- \nAda\n\nOn Mon Bob wrote:\n> q"));
    // make takes the detector's authored, quoted-history and signature parts as they are and adds
    // the fixed label and the blocked count.
    const RenderedMessageBody body = RenderedMessageBody::make(detection, 4);
    EXPECT_EQ(body.authored, detection.authored);
    EXPECT_EQ(body.quotedHistory, detection.quotedHistory);
    EXPECT_EQ(body.signature, detection.signature);
    EXPECT_EQ(body.quotedHistoryLabel, QStringLiteral("Quoted history"));
    EXPECT_EQ(body.blockedRemoteImageCount, 4);
}
} // namespace message_body_render_service_test
