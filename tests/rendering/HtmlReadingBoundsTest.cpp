#include "rendering/HtmlReadingBounds.h"
#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/QuotedHistoryDetector.h"

#include "RenderingTestPrinters.h"

#include <gtest/gtest.h>

using namespace kestrevale;
using Bounds = HtmlReadingBounds;

namespace html_reading_bounds_test {

QString nested(const QString &tag, qsizetype depth, const QString &inside = QStringLiteral("x")) {
    return (QLatin1Char('<') + tag + QLatin1Char('>')).repeated(depth) + inside +
           (QStringLiteral("</") + tag + QLatin1Char('>')).repeated(depth);
}

// A reply chain as Gmail quotes it: three elements deeper for every earlier message.
QString gmailChain(int messages) {
    QString html = QStringLiteral("<div dir='ltr'>The first message.</div>");
    for (int reply = 1; reply < messages; ++reply) {
        html = QStringLiteral(
                   "<div dir='ltr'>Reply %1.</div><div class='gmail_quote'>"
                   "<div dir='ltr' class='gmail_attr'>On Mon, P%1 wrote:<br></div>"
                   "<blockquote class='gmail_quote'><div dir='ltr'>%2</div></blockquote></div>")
                   .arg(reply)
                   .arg(html);
    }
    return html;
}

TEST(HtmlReadingBounds, AdmitsWhatMailProgramsWrite) {
    QString newsletter =
        QStringLiteral("<html><head><style>td { color: red }</style></head><body>");
    for (int story = 0; story < 1500; ++story)
        newsletter += nested(
            QStringLiteral("table"), 1,
            nested(QStringLiteral("tr"), 1,
                   nested(QStringLiteral("td"), 1, QStringLiteral("<p>Story<br><img src=a.png>"))));
    const QStringList bodies = {
        newsletter + QStringLiteral("</body></html>"),
        gmailChain(150),
        nested(QStringLiteral("div"), Bounds::maximumDepth),
        // Elements the import never nests in their own kind or outside their context.
        QStringLiteral("<p>x").repeated(100000),
        QStringLiteral("<ul>") + QStringLiteral("<li>x").repeated(100000),
        QStringLiteral("<table>") + QStringLiteral("<tr><td>x<td>y").repeated(50000),
        QStringLiteral("<td>x").repeated(100000),
        QStringLiteral("<dl>") + QStringLiteral("<dt>x<dd>y").repeated(50000),
        QStringLiteral("<br><hr><img src=x><div/>").repeated(50000),
        // Markup inside comments opens nothing, nor does a tag that closes itself.
        QStringLiteral("<!--") + QStringLiteral("<div>").repeated(1000) + QStringLiteral("-->"),
        QStringLiteral("<div/><span/><a href=x/>").repeated(1000),
        // A paragraph closes the one it sits in across inline elements left open.
        QStringLiteral("<p><span><b>x").repeated(50000),
        QStringLiteral("a < b and c <> d <3").repeated(10000),
        QString(Bounds::maximumLength, u'x'),
        // A photo embedded in the message counts for nothing.
        QStringLiteral("<p>Look</p><img src='data:image/png;base64,%1'>")
            .arg(QString(Bounds::maximumLength, u'A')),
    };
    for (const QString &html : bodies)
        EXPECT_TRUE(Bounds::admits(html)) << html.left(80).toStdString();
}

TEST(HtmlReadingBounds, RefusesDeepWideAndLongBodies) {
    const QStringList bodies = {
        nested(QStringLiteral("div"), Bounds::maximumDepth + 1),
        QStringLiteral("<blockquote>").repeated(Bounds::maximumDepth + 1),
        QStringLiteral("<b>").repeated(Bounds::maximumDepth + 1),
        QStringLiteral("<table><tr><td>").repeated(Bounds::maximumDepth / 3 + 1),
        // The import reads these as open elements, nested: a ">" inside a quoted value, a style
        // sheet or script (read as markup), a paragraph inside a block inside a paragraph.
        QStringLiteral("<div title=\"/>\">").repeated(Bounds::maximumDepth + 1),
        QStringLiteral("<style>") + QStringLiteral("<div>").repeated(Bounds::maximumDepth + 1) +
            QStringLiteral("</style>"),
        QStringLiteral("<p><div>").repeated(Bounds::maximumDepth / 2 + 1),
        QStringLiteral("<li><span>").repeated(Bounds::maximumDepth / 2 + 1),
        QStringLiteral("<div>").repeated(Bounds::maximumDepth - 10) + QStringLiteral("<td>") +
            QStringLiteral("<div>").repeated(10),
        gmailChain(200),
        // Deep enough to be slow for every element that follows.
        QStringLiteral("<blockquote>").repeated(300) + QStringLiteral("<p>x</p>").repeated(20000),
        QString(Bounds::maximumLength + 1, u'x'),
        QStringLiteral("<p>%1</p><img src='https://example.com/a.png'>")
            .arg(QString(Bounds::maximumLength, u'x')),
    };
    for (const QString &html : bodies)
        EXPECT_FALSE(Bounds::admits(html)) << html.left(80).toStdString();
}

// An unreadable body takes the path of HTML that cannot be read: the plain-text body, else the
// HTML's text with its tags stripped.
TEST(HtmlReadingBounds, UnreadableBodiesFallBackToTheirText) {
    const QString deep = QStringLiteral("<blockquote>").repeated(Bounds::maximumDepth + 1) +
                         QStringLiteral("<b>Hi</b> &amp; bye");
    EXPECT_EQ(CleanMessageBodyRenderer::importHTML(deep), std::nullopt);
    EXPECT_EQ(CleanMessageBodyRenderer::plainTextFromHTML(deep), QStringLiteral("Hi &amp; bye"));
    EXPECT_EQ(CleanMessageBodyRenderer::render(deep, QStringLiteral("Plain body")).text(),
              QStringLiteral("Plain body"));
    EXPECT_EQ(CleanMessageBodyRenderer::render(deep, QString()).text(),
              QStringLiteral("Hi &amp; bye"));

    const auto detection = QuotedHistoryDetector::detect(
        deep, QStringLiteral("Sure.\n\nOn Mon, Ada wrote:\n> Lunch?"));
    EXPECT_EQ(detection.confidence, QuotedHistoryDetector::Confidence::strong);
    EXPECT_EQ(detection.authored.plainText, QStringLiteral("Sure."));

    // Just within the bounds (the bold text one deeper) the body is read as HTML.
    const QString within = nested(QStringLiteral("blockquote"), Bounds::maximumDepth - 1,
                                  QStringLiteral("<b>Hi</b> &amp; bye"));
    const auto imported = CleanMessageBodyRenderer::importHTML(within);
    ASSERT_TRUE(imported.has_value());
    EXPECT_EQ(imported->text(), QStringLiteral("Hi & bye"));
    EXPECT_TRUE(imported->attributesAt(0).bold);
}
} // namespace html_reading_bounds_test
