/*
 * Tests for HtmlReader::read. They check which markup becomes text and line breaks, and which
 * formatting survives: bold, italic, web and mail links, paragraph alignment and indent. Images
 * come only from raster data URLs, decoded by LockedTextDocument::decodeDataImage under a byte
 * cap. Hostile markup must not touch a watched file or a loopback server that counts requests, and
 * very deep or very large input must still be read.
 */
#include "rendering/HtmlReader.h"
#include "rendering/LockedTextDocument.h"

#include "support/FileAccessWatch.h"
#include "support/HitCountingServer.h"
#include "support/TestImages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "RenderingTestPrinters.h"

#include <gtest/gtest.h>

using namespace kestrevale;

namespace html_reader_test {

struct ReadCase {
    const char *name;
    QString html;
    QString text;
};

void PrintTo(const ReadCase &value, std::ostream *out) {
    *out << value.name;
}

class HtmlReading : public testing::TestWithParam<ReadCase> {};

// Only the text is compared here; attributes are checked in the tests that follow.
TEST_P(HtmlReading, GivesTheTextOfTheBody) {
    EXPECT_EQ(HtmlReader::read(GetParam().html).text(), GetParam().text);
}

// The cases show that lists get bullets or numbers, a table starts a new line and puts each cell
// on its own line, and head, style and script content is dropped. An unclosed link tag runs to the
// next '>', which here ends "<p", so "next" survives; with no later '>', the rest of the document
// is swallowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlReading,
    testing::Values(
        ReadCase{"ParagraphsAndLineBreaks", QStringLiteral("<p>One<br>two</p><p>Three</p>"),
                 QStringLiteral("One\ntwo\nThree")},
        ReadCase{"ListsCarryTheirMarkers",
                 QStringLiteral("<ul><li>one</li><li>two</li></ul><ol><li>a</li><li>b</li></ol>"),
                 QStringLiteral("\u2022 one\n\u2022 two\n1. a\n2. b")},
        ReadCase{"TableCellsOnTheirOwnLines",
                 QStringLiteral("<table><tr><td>a</td><td>b</td></tr></table>after"),
                 QStringLiteral("\na\nb\nafter")},
        ReadCase{"HeadStyleAndScriptAreNotText",
                 QStringLiteral("<html><head><title>T</title><style>p{color:red}</style>"
                                "<script>var x;</script></head><body>body<!-- c --></body></html>"),
                 QStringLiteral("body")},
        ReadCase{"EntitiesAndNoBreakSpaces", QStringLiteral("a&nbsp;&amp;&nbsp;b &lt;c&gt;"),
                 QStringLiteral("a\u00A0&\u00A0b <c>")},
        ReadCase{"LoneCarriageReturnInPre", QStringLiteral("<pre>a\rb\r\nc</pre>"),
                 QStringLiteral("a\nb\nc")},
        ReadCase{"LinkMetaAndBaseAreDropped",
                 QStringLiteral("<link rel=stylesheet href=x.css><meta charset=latin1>"
                                "<base href='http://example.com/'><p>hi</p>"),
                 QStringLiteral("hi")},
        ReadCase{"LinkEndsAtTheNextClosingBracket",
                 QStringLiteral("<p>kept</p><link rel=stylesheet href=x.css <p>next</p>"),
                 QStringLiteral("kept\nnext")},
        ReadCase{"UnclosedLinkSwallowsTheRest",
                 QStringLiteral("<p>kept</p><link rel=stylesheet href=x.css <p"),
                 QStringLiteral("kept")},
        ReadCase{"Empty", QString(), QString()}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(HtmlReader, KeepsBoldItalicAndSafeLinksOnly) {
    const StyledText text = HtmlReader::read(QStringLiteral(
        "<b>B</b><span style='font-weight:600'>S</span><span style='font-weight:500'>M</span>"
        "<i>I</i><b><i>X</i></b><a href='https://example.com/a'>H</a>"
        "<a href='mailto:ada@example.com'>E</a><a href='javascript:alert(1)'>J</a>"
        "<a href='file:///etc/passwd'>F</a><a href='relative/page'>R</a>"
        "<span style='color:red;font-size:40px;font-family:Comic Sans'>C</span>"));
    // All eleven letters remain as text, including those whose links are dropped.
    ASSERT_EQ(text.text(), QStringLiteral("BSMIXHEJFRC"));
    const auto at = [&](QChar letter) { return text.attributesAt(text.text().indexOf(letter)); };

    EXPECT_TRUE(at(u'B').bold);
    EXPECT_TRUE(at(u'S').bold) << "600 is the lightest bold";
    EXPECT_FALSE(at(u'M').bold);
    EXPECT_TRUE(at(u'I').italic);
    EXPECT_TRUE(at(u'X').bold && at(u'X').italic);
    EXPECT_EQ(at(u'H').link, QUrl(QStringLiteral("https://example.com/a")));
    EXPECT_EQ(at(u'E').link, QUrl(QStringLiteral("mailto:ada@example.com")));
    // Script, file and relative links keep their text but lose the link.
    for (const QChar letter : {u'J', u'F', u'R'})
        EXPECT_FALSE(at(letter).link.has_value()) << QString(letter).toStdString();
    // The result equals default attributes, not the renderer's base look; applying the house look
    // is left to the caller.
    EXPECT_EQ(at(u'C'), StyledAttributes{}) << "sender colours, sizes and fonts are dropped";
}

TEST(HtmlReader, KeepsParagraphLayout) {
    const StyledText text =
        HtmlReader::read(QStringLiteral("<p align=center>c</p><p style='margin-left:30px'>i</p>"));
    EXPECT_EQ(text.attributesAt(0).paragraph.alignment, Qt::AlignHCenter);
    // Index 2 is "i": "c" is at 0 and the paragraph break at 1.
    EXPECT_EQ(text.attributesAt(2).paragraph.headIndent, 30);
}

TEST(HtmlReader, EmbedsDataImagesAndLeavesOutEveryOtherImage) {
    const StyledText text = HtmlReader::read(
        QStringLiteral("x<img src='%1'>y<img src='cid:part1'>z<img src='https://example.com/i.png'>"
                       "<img src='data:text/html;base64,PGI+'><img src='data:image/png;base64,!!'>")
            .arg(TestImages::pngDataUrl(3, 2)));
    // Only the valid PNG data URL becomes an object character. Content-id, remote, non-image and
    // undecodable sources vanish without leaving text.
    ASSERT_EQ(text.text(), QStringLiteral("x\uFFFCyz"));
    const auto image = text.attributesAt(1).image;
    ASSERT_TRUE(image.has_value());
    // The 3 by 2 size confirms the embedded image is the one that was given.
    EXPECT_EQ(image->image.size(), QSize(3, 2));
}

TEST(LockedTextDocument, DecodesOnlyRasterDataImagesUpToTheCap) {
    const auto decode = [](const QString &url) {
        return LockedTextDocument::decodeDataImage(QUrl(url));
    };
    EXPECT_TRUE(decode(TestImages::pngDataUrl()).has_value());
    // The scheme and media type are matched regardless of letter case.
    EXPECT_TRUE(decode(QStringLiteral("DATA:IMAGE/PNG;BASE64,") +
                       QString::fromLatin1(TestImages::png().toBase64()))
                    .has_value());
    // A percent-encoded payload without base64 is decoded too.
    EXPECT_TRUE(decode(QStringLiteral("data:image/png,") +
                       QString::fromLatin1(TestImages::png().toPercentEncoding()))
                    .has_value());
    EXPECT_FALSE(decode(QStringLiteral("data:text/plain;base64,") +
                        QString::fromLatin1(TestImages::png().toBase64())));
    // SVG is refused even with a valid payload; only raster types are accepted.
    EXPECT_FALSE(decode(QStringLiteral("data:image/svg+xml;base64,") +
                        QString::fromLatin1(QByteArray("<svg xmlns='http://www.w3.org/2000/svg'>"
                                                       "<image href='file:///etc/passwd'/></svg>")
                                                .toBase64())));
    EXPECT_FALSE(decode(QStringLiteral("file:///tmp/x.png")));
    // Without a comma there is no payload to decode.
    EXPECT_FALSE(decode(QStringLiteral("data:image/png;base64")));

    // A payload one byte over the cap is refused before it is decoded.
    QByteArray oversized = TestImages::png();
    // Zero bytes pad the PNG to exactly one byte over the cap, so the size check decides rather
    // than the image content. After chop(1) it is exactly the cap.
    oversized.append(
        QByteArray(LockedTextDocument::maximumImageBytes + 1 - oversized.size(), '\0'));
    EXPECT_FALSE(decode(QStringLiteral("data:image/png;base64,") +
                        QString::fromLatin1(oversized.toBase64())));
    oversized.chop(1);
    EXPECT_TRUE(decode(QStringLiteral("data:image/png;base64,") +
                       QString::fromLatin1(oversized.toBase64())))
        << "exactly the cap is accepted";
}

// Hostile HTML that would make a plain QTextDocument read files or (through a custom resource
// handler) reach servers. None of it may touch the watched file or the loopback server.
TEST(HtmlReader, NeverTouchesFilesOrTheNetwork) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path =
        FileAccessWatch::createFile(directory.filePath(QStringLiteral("s.png")), TestImages::png());
    const QString css = FileAccessWatch::createFile(directory.filePath(QStringLiteral("s.css")),
                                                    "p { background: url(s.png) }");
    HitCountingServer server;
    ASSERT_TRUE(server.isListening());

    const QString file = QUrl::fromLocalFile(path).toString();
    const QString sheet = QUrl::fromLocalFile(css).toString();
    // Relative to the working directory, in case the reader resolved relative paths against it.
    const QString relative = QDir::current().relativeFilePath(path);
    const QString remote = server.url(QStringLiteral("/x.png")).toString();
    FileAccessWatch watchImage(path);
    FileAccessWatch watchSheet(css);
    ASSERT_TRUE(watchImage.isWatching() && watchSheet.isWatching());

    // Each entry reaches for the file or the server another way: image sources that are absolute,
    // bare, relative or remote; duplicate or odd attributes; closed and unclosed stylesheet links;
    // @import and CSS url(); background attributes; inline style; and a base URL that makes a
    // relative source point at the file.
    const QStringList hostile = {
        QStringLiteral("<img src='%1'>").arg(file),
        QStringLiteral("<img src='%1'>").arg(path),
        QStringLiteral("<img src='%1'>").arg(relative),
        QStringLiteral("<img src='%1'>").arg(remote),
        QStringLiteral("<img data-src='%1' src='%2'>").arg(remote, file),
        QStringLiteral("<img src=\"x>y\" src='%1'>").arg(file),
        QStringLiteral("<link rel=stylesheet href='%1'><p>x</p>").arg(sheet),
        QStringLiteral("<p>x</p><link rel=stylesheet href='%1'").arg(sheet),
        QStringLiteral("<style>@import url(%1); p { background: url(%2) }</style><p>x</p>")
            .arg(sheet, file),
        QStringLiteral("<body background='%1'><table background='%2'><tr><td>x</td></tr></table>")
            .arg(file, remote),
        QStringLiteral("<p style=\"background-image: url('%1')\">x</p>").arg(file),
        QStringLiteral("<base href='%1'><img src='s.png'>")
            .arg(QUrl::fromLocalFile(directory.path() + QLatin1Char('/')).toString()),
    };
    for (const QString &html : hostile)
        HtmlReader::read(html);
    // Gives queued file or network activity a chance to run before the checks, so a deferred
    // request would still be counted.
    QCoreApplication::processEvents();

    EXPECT_FALSE(watchImage.wasAccessed());
    EXPECT_FALSE(watchSheet.wasAccessed());
    EXPECT_EQ(server.hits(), 0);

    // The watch itself sees reads.
    QFile control(path);
    // A deliberate read shows the watch can detect access, so its earlier silence is meaningful.
    ASSERT_TRUE(control.open(QIODevice::ReadOnly));
    control.readAll();
    EXPECT_TRUE(watchImage.wasAccessed());
}

TEST(HtmlReader, SurvivesDeepNestingAndLargeBodies) {
    // 5000 nested divs must neither overflow the stack nor lose the text.
    const QString nested = QStringLiteral("<div>").repeated(5000) + QStringLiteral("deep") +
                           QStringLiteral("</div>").repeated(5000);
    EXPECT_EQ(HtmlReader::read(nested).text(), QStringLiteral("deep"));

    QString large;
    const QString paragraph = QStringLiteral("<p>") + QString(1000, u'w') + QStringLiteral("</p>");
    while (large.size() < 5 * 1024 * 1024)
        large += paragraph;
    // Each paragraph gives 1000 characters plus a newline between paragraphs, so n paragraphs give
    // n * 1001 - 1. Each paragraph is 1007 characters of HTML, and the loop stops at 5207
    // paragraphs, so the expected length is 5212206.
    EXPECT_EQ(HtmlReader::read(large).length(), large.size() / paragraph.size() * 1001 - 1);
}
} // namespace html_reader_test
