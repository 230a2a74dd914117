/*
 * Feeds the body-handling code inputs built to make a matcher or tag scanner run for a very long
 * time. These are long repetitions of unclosed tags, reply-header-like lines, quote markers,
 * separators and blank lines, sent through the quoted-history detector, image-tag scanner, link
 * detector, HTML reader, plain-text normaliser and placeholder renderer. Each test checks that the
 * call returns and what it returns. The suite runs under the entry point that turns the
 * regular-expression JIT off, and the first test confirms the switch is set.
 */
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
    // Every timing claim in this suite holds only if the JIT was off when the first pattern was
    // compiled, so this row fails when the suite runs under another main.
    EXPECT_EQ(qgetenv("QT_ENABLE_REGEXP_JIT"), "0");
}

TEST(HostileBodiesWithoutJit, QuotedHistoryDetection) {
    // Only one of html and plain is filled in each row, and confidence is the verdict expected for
    // it.
    struct Row {
        QString html;
        QString plain;
        Confidence confidence;
    };
    // Most rows repeat the opening of a marker tens of thousands of times without ever completing
    // it, and so expect no detection. Two rows differ: the one whose unclosed classes are followed
    // by a real blockquote expects a heuristic match, and the one with a long dash line before a
    // real separator and quote line expects a strong match.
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
    // A failing row is named by the first 40 characters of its HTML and plain text.
    for (const Row &row : rows) {
        const auto detection = QuotedHistoryDetector::detect(row.html, row.plain);
        EXPECT_EQ(detection.confidence, row.confidence)
            << row.html.left(40).toStdString() << row.plain.left(40).toStdString();
    }
}

TEST(HostileBodiesWithoutJit, ImageTagsLinksAndReading) {
    // None of the 200000 image tags is ever closed, so none counts as a match.
    EXPECT_TRUE(ImageTagScanner::matches(QStringLiteral("<img src=x ").repeated(200000)).isEmpty());
    // The 200000 dots after the address still leave exactly one link.
    EXPECT_EQ(
        LinkDetector::detect(QStringLiteral("https://example.com") + QString(200000, u'.')).size(),
        1);
    // A 400001-character word around an at sign yields no link.
    EXPECT_TRUE(
        LinkDetector::detect(QString(200000, u'a') + QStringLiteral("@") + QString(200000, u'b'))
            .isEmpty());
    // Link tags that never close leave no text, not even the final "x".
    EXPECT_EQ(
        HtmlReader::read(QStringLiteral("<link ").repeated(100000) + QStringLiteral("x")).text(),
        QString());
    // One paragraph: its edges are trimmed, its inside stays.
    const QString spaced = QStringLiteral("a\n") + QString(200000, u' ') + QStringLiteral("b");
    EXPECT_EQ(CleanMessageBodyRenderer::normalizedPlainText(spaced), spaced);

    ThreadMessage message;
    // The 50000 image tags with remote sources are never closed, so none is counted as a blocked
    // remote image.
    message.htmlBody = QStringLiteral("<img src='https://x.example/a.png' ").repeated(50000);
    const auto placeholder = MessageBodyRenderService::placeholderRender(message, false);
    EXPECT_EQ(placeholder.blockedRemoteImageCount, 0);
}

TEST(HostileBodiesWithoutJit, LongShapesComeBackWhole) {
    // HTML past the reading bounds is shown as its text without tags; plain text as itself, with
    // its blank lines reduced to one.
    const qsizetype htmlSize = 2200 * 1024;
    // These sizes are 2200 KiB for the HTML and 1 MiB for the plain text.
    const qsizetype plainSize = 1024 * 1024;
    // Rounds down to whole copies of the unit. For example, "<img src=x" is 10 characters, so
    // 2252800 / 10 gives 225280 copies.
    const auto repeated = [](const QString &unit, qsizetype size) {
        return unit.repeated(size / unit.size());
    };
    struct Row {
        const char *name;
        QString html;
        QString plain;
        QString authored;
    };
    const QString images = repeated(QStringLiteral("<img src=x"), htmlSize);
    const QString closers = repeated(QStringLiteral(">"), htmlSize);
    const QString quoteLines =
        QStringLiteral("x\n") + repeated(QStringLiteral("> q\n"), plainSize) + QStringLiteral("t");
    const QString signatures = repeated(QStringLiteral("\n-- "), plainSize);
    const QString german = repeated(QStringLiteral("Am x schrieb y "), plainSize);
    const QString english = repeated(QStringLiteral("On x wrote: y "), plainSize);
    // Each "-\n \n" unit is 4 characters, so 262144 units come to about the same 1 MiB.
    const qsizetype dashLines = plainSize / 4;
    // In "blank lines", every run of blank lines between "a" and "b" becomes one empty line. In
    // "dash lines", each line holding only a space becomes empty: with two units, "x\n-\n \n-\n
    // \nOriginal Message?" comes back as "x\n-\n\n-\n\nOriginal Message?". "from lines" and the
    // header rows only lose their leading and trailing whitespace.
    const QList<Row> rows = {
        {"unclosed images", images, QString(), images},
        {"closers", closers, QString(), closers},
        {"unclosed gmail classes",
         QStringLiteral("<p>Reply</p>") + repeated(QStringLiteral("<div class='gmail "), htmlSize) +
             QStringLiteral(">"),
         QString(), QStringLiteral("Reply")},
        {"blank lines", QString(),
         QStringLiteral("a") + repeated(QStringLiteral("\n \n"), plainSize) + QStringLiteral("b"),
         QStringLiteral("a\n\nb")},
        {"quote lines", QString(), quoteLines, quoteLines},
        {"from lines", QString(),
         QStringLiteral("x\n") + repeated(QStringLiteral("From: a\n"), plainSize),
         (QStringLiteral("x\n") + repeated(QStringLiteral("From: a\n"), plainSize)).trimmed()},
        {"dash lines", QString(),
         QStringLiteral("x\n") + QStringLiteral("-\n \n").repeated(dashLines) +
             QStringLiteral("Original Message?"),
         QStringLiteral("x\n-") + QStringLiteral("\n\n-").repeated(dashLines - 1) +
             QStringLiteral("\n\nOriginal Message?")},
        {"signature dashes", QString(), signatures, signatures.trimmed()},
        {"german headers", QString(), german, german.trimmed()},
        {"english headers", QString(), english, english.trimmed()},
    };
    // Every row must come back with no quoted history and with the expected authored text in both
    // its plain and attributed forms.
    for (const Row &row : rows) {
        const auto detection = QuotedHistoryDetector::detect(row.html, row.plain);
        EXPECT_EQ(detection.confidence, Confidence::none) << row.name;
        EXPECT_FALSE(detection.quotedHistory.has_value()) << row.name;
        // EXPECT_TRUE on the comparison reports only the row name, where EXPECT_EQ would print
        // both megabyte-long strings.
        EXPECT_TRUE(detection.authored.plainText == row.authored) << row.name;
        EXPECT_TRUE(detection.authored.attributedText.text() == row.authored) << row.name;
    }
}
