#include "model/ThreadMessage.h"
#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/HtmlReader.h"
#include "rendering/ImageTagScanner.h"
#include "rendering/LinkDetector.h"
#include "rendering/MessageBodyRenderService.h"
#include "rendering/QuotedHistoryDetector.h"

#include <gtest/gtest.h>

using namespace kestrevale;
using Confidence = QuotedHistoryDetector::Confidence;

// Every body here must come back within the test's time limit; with the JIT compiler off a
// backtracking pattern or a rescan per tag start would take minutes.

TEST(HostileBodiesWithoutJit, RunWithoutTheJitCompiler) {
    EXPECT_EQ(qgetenv("QT_ENABLE_REGEXP_JIT"), "0");
}

TEST(HostileBodiesWithoutJit, QuotedHistoryDetection) {
    struct Row {
        QString html;
        QString plain;
        Confidence confidence;
    };
    const QList<Row> rows = {
        {QStringLiteral("<p>Reply</p>") + QStringLiteral("<blockquote ").repeated(60000), QString(),
         Confidence::none},
        {QStringLiteral("<p>Reply</p>") + QStringLiteral("<div class='gmail ").repeated(40000) +
             QStringLiteral(">"),
         QString(), Confidence::none},
        {QStringLiteral("<p>Reply</p>") + QStringLiteral("<blockquote type='cit").repeated(40000) +
             QStringLiteral(">"),
         QString(), Confidence::none},
        {QStringLiteral("<p>Reply</p>") + QStringLiteral("<div id='divRplyFwdMsg").repeated(40000) +
             QStringLiteral(">"),
         QString(), Confidence::none},
        {QStringLiteral("<p>Reply:</p>") + QStringLiteral("<div class='x' ").repeated(40000) +
             QStringLiteral("><blockquote>old</blockquote>"),
         QString(), Confidence::heuristic},
        {QString(), QStringLiteral("Am x schrieb y ").repeated(60000), Confidence::none},
        {QString(), QStringLiteral("On x wrote: y ").repeated(60000), Confidence::none},
        {QString(), QStringLiteral("\n-- ").repeated(100000), Confidence::none},
        {QString(),
         QStringLiteral("x\n") + QStringLiteral("-\n \n").repeated(100000) +
             QStringLiteral("Original Message?"),
         Confidence::none},
        {QString(),
         QStringLiteral("x\n") + QStringLiteral("> q\n").repeated(100000) + QStringLiteral("tail"),
         Confidence::none},
        {QString(), QStringLiteral("x\n") + QStringLiteral("From: a\n").repeated(100000),
         Confidence::none},
        {QString(),
         QStringLiteral("Top\n") + QStringLiteral("-").repeated(100000) +
             QStringLiteral("Original Message\n> q"),
         Confidence::strong},
    };
    for (const Row &row : rows) {
        const auto detection = QuotedHistoryDetector::detect(row.html, row.plain);
        EXPECT_EQ(detection.confidence, row.confidence)
            << row.html.left(40).toStdString() << row.plain.left(40).toStdString();
    }
}

TEST(HostileBodiesWithoutJit, ImageTagsLinksAndReading) {
    EXPECT_TRUE(ImageTagScanner::matches(QStringLiteral("<img src=x ").repeated(200000)).isEmpty());
    EXPECT_EQ(
        LinkDetector::detect(QStringLiteral("https://example.com") + QString(200000, u'.')).size(),
        1);
    EXPECT_TRUE(
        LinkDetector::detect(QString(200000, u'a') + QStringLiteral("@") + QString(200000, u'b'))
            .isEmpty());
    EXPECT_EQ(
        HtmlReader::read(QStringLiteral("<link ").repeated(100000) + QStringLiteral("x")).text(),
        QString());
    // One paragraph: its edges are trimmed, its inside stays.
    const QString spaced = QStringLiteral("a\n") + QString(200000, u' ') + QStringLiteral("b");
    EXPECT_EQ(CleanMessageBodyRenderer::normalizedPlainText(spaced), spaced);

    ThreadMessage message;
    message.htmlBody = QStringLiteral("<img src='https://x.example/a.png' ").repeated(50000);
    const auto placeholder = MessageBodyRenderService::placeholderRender(message, false);
    EXPECT_EQ(placeholder.blockedRemoteImageCount, 0);
}
