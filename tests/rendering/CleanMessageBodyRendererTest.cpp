/*
 * Tests for CleanMessageBodyRenderer. A case table fixes how normalizedPlainText trims and joins
 * paragraphs, and a generated sweep checks it against a reference built from blankLineExpression.
 * Further tests pin the house look from baseAttributes and bodyParagraphStyle. They also check
 * that render uses the HTML when it has text, then the plain text, then nothing, and that it finds
 * links in plain text. The last test covers how plainTextFromHTML flattens markup.
 */
#include "rendering/CleanMessageBodyRenderer.h"

#include "support/TestImages.h"

#include "RenderingTestPrinters.h"

#include <gtest/gtest.h>

using namespace kestrevale;
namespace renderer = CleanMessageBodyRenderer;

namespace clean_message_body_renderer_test {

// Expected attributes of a link run: the base look plus the URL, the link colour role and an
// underline. Tests compare whole attribute values, so any other difference fails.
StyledAttributes linkAttributes(const QString &url) {
    StyledAttributes attributes = renderer::baseAttributes();
    attributes.link = QUrl(url);
    attributes.colour = StyledColourRole::link;
    attributes.underline = true;
    return attributes;
}

struct NormalizeCase {
    const char *name;
    QString input;
    QString output;
};

// Lets gtest print the case name on failure instead of the raw strings.
void PrintTo(const NormalizeCase &value, std::ostream *out) {
    *out << value.name;
}

class Normalization : public testing::TestWithParam<NormalizeCase> {};

TEST_P(Normalization, LeavesOneBlankLineBetweenTrimmedParagraphs) {
    EXPECT_EQ(renderer::normalizedPlainText(GetParam().input), GetParam().output);
}

// The name field becomes the test suffix, so names must be unique identifiers. The cases show that
// runs of blank lines collapse to one, single breaks stay, and only paragraph edges are trimmed,
// so later lines keep their indent. U+180E counts as blank only on a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, Normalization,
    testing::Values(
        NormalizeCase{"CrLfBlankLines", QStringLiteral("word\r\n\r\n\r\n  second  "),
                      QStringLiteral("word\n\nsecond")},
        NormalizeCase{"SingleBreakStays", QStringLiteral("one\ntwo"), QStringLiteral("one\ntwo")},
        NormalizeCase{"LoneCarriageReturns", QStringLiteral("a\rb\r\rc"),
                      QStringLiteral("a\nb\n\nc")},
        NormalizeCase{"BlankLinesWithSpaces", QStringLiteral("a\n \t\n\u00A0\nb"),
                      QStringLiteral("a\n\nb")},
        NormalizeCase{"NoBreakSpacesAndObjectReplacement",
                      QStringLiteral("\u00A0\uFFFCa\u00A0b\u00A0"), QStringLiteral("a b")},
        NormalizeCase{"ParagraphSeparatorSplits", QStringLiteral("a\u2029b"),
                      QStringLiteral("a\n\nb")},
        NormalizeCase{"IndentOfLaterLinesStays", QStringLiteral("  a\n  b\n\n  c"),
                      QStringLiteral("a\n  b\n\nc")},
        NormalizeCase{"OnlyBlank", QStringLiteral(" \n\u00A0\r\n"), QString()},
        NormalizeCase{"SeparatorAfterOneBreak", QStringLiteral("a\n \u2029 b"),
                      QStringLiteral("a\n\nb")},
        NormalizeCase{"MongolianVowelSeparatorInsideABlankLine", QStringLiteral("a\n\u180E\nb"),
                      QStringLiteral("a\n\nb")},
        NormalizeCase{"MongolianVowelSeparatorBeforeABlankLineStays",
                      QStringLiteral("a\u180E\n\nb"), QStringLiteral("a\u180E\n\nb")}),
    [](const testing::TestParamInfo<NormalizeCase> &info) { return std::string(info.param.name); });

namespace {

// The normalisation as its definition reads: blank lines replaced by the expression, then split.
QString normalizedByExpression(const QString &text) {
    QString unified = text;
    // CRLF is unified before lone CRs. In the other order "a\r\nb" would become "a\n\nb", a blank
    // line that was never there.
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    unified.replace(QChar(0x00A0), QLatin1Char(' '));
    unified.remove(QChar::ObjectReplacementCharacter);
    // Matches become U+2029, the same character the split uses, so a separator already in the text
    // also splits.
    unified.replace(renderer::blankLineExpression(), QString(QChar(0x2029)));
    QStringList paragraphs;
    for (const QString &piece : unified.split(QChar(0x2029))) {
        QString trimmed = piece;
        // Trimming goes by QChar::isSpace one character at a time, so tabs and other Unicode
        // spaces count as edges too.
        while (!trimmed.isEmpty() && trimmed.front().isSpace())
            trimmed.remove(0, 1);
        while (!trimmed.isEmpty() && trimmed.back().isSpace())
            trimmed.chop(1);
        // Empty pieces are dropped, so separators at the ends or next to each other add no blank
        // lines.
        if (!trimmed.isEmpty())
            paragraphs.append(trimmed);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace

TEST(CleanMessageBodyRenderer, NormalizationSplitsWhereTheBlankLineExpressionMatches) {
    // Every short mix of the characters that decide where paragraphs split.
    const QList<QChar> alphabet{QLatin1Char('a'),  QLatin1Char('\n'), QLatin1Char(' '),
                                QLatin1Char('\t'), QLatin1Char('\r'), QChar(0x2029),
                                QChar(0x180E),     QChar(0x00A0),     QChar(0x2028)};
    // A fixed seed gives the same 20000 strings every run, so a failure reproduces.
    quint32 state = 12345;
    for (int sample = 0; sample < 20000; ++sample) {
        QString text;
        // Lengths cycle through 0 to 11, so the empty string is covered as well.
        const int length = int(sample % 12);
        for (int index = 0; index < length; ++index) {
            state = state * 1664525u + 1013904223u;
            // The upper bits of the state pick one of the nine characters.
            text.append(alphabet.at(int((state >> 16) % alphabet.size())));
        }
        // ASSERT stops at the first mismatch and prints the text that caused it.
        ASSERT_EQ(renderer::normalizedPlainText(text), normalizedByExpression(text))
            << text.toStdString();
    }
}

TEST(CleanMessageBodyRenderer, BodyAttributesAreTheHouseLook) {
    const StyledAttributes base = renderer::baseAttributes();
    EXPECT_FALSE(base.bold || base.italic || base.underline);
    EXPECT_EQ(base.colour, StyledColourRole::body);
    const StyledParagraphStyle &style = base.paragraph;
    EXPECT_TRUE(style.wrapsAtWords);
    EXPECT_EQ(style.lineSpacing, 6);
    EXPECT_EQ(style.paragraphSpacing, 14);
    EXPECT_EQ(style.paragraphSpacingBefore, 0);
    EXPECT_EQ(style.lineHeightMultiple, 1);
    EXPECT_EQ(style.minimumLineHeight, 0);
    EXPECT_EQ(style.maximumLineHeight, 0);

    // A paragraph's own alignment and indents survive; the body settings are forced.
    StyledParagraphStyle own;
    own.alignment = Qt::AlignRight;
    own.headIndent = 40;
    own.paragraphSpacing = 99;
    // Only the body spacing is overridden: alignment and head indent come from the paragraph,
    // while its paragraphSpacing of 99 becomes 14.
    const StyledParagraphStyle forced = renderer::bodyParagraphStyle(own);
    EXPECT_EQ(forced.alignment, Qt::AlignRight);
    EXPECT_EQ(forced.headIndent, 40);
    EXPECT_EQ(forced.paragraphSpacing, 14);
}

TEST(CleanMessageBodyRenderer, RendersHtmlRunsInTheHouseLook) {
    // The HTML has text, so the plain text is never used, and the sender's colours and background
    // must not show up in any run.
    const StyledText text = renderer::render(
        QStringLiteral("<p style='color:#f00;background:#000'><b>Bold</b> <b><i>both</i></b> "
                       "<a href='https://example.com/x' style='color:green'>site</a> "
                       "<span style='color:blue'>https://example.org</span></p>"),
        QStringLiteral("ignored plain text"));
    ASSERT_EQ(text.text(), QStringLiteral("Bold both site https://example.org"));
    const auto at = [&](const char *word) {
        return text.attributesAt(text.text().indexOf(QLatin1String(word)));
    };

    StyledAttributes bold = renderer::baseAttributes();
    bold.bold = true;
    EXPECT_EQ(at("Bold"), bold);
    bold.italic = true;
    EXPECT_EQ(at("both"), bold);
    EXPECT_EQ(at("site"), linkAttributes(QStringLiteral("https://example.com/x")));
    EXPECT_EQ(at("https"), renderer::baseAttributes())
        << "a bare URL in HTML is not a link, and keeps the body colour";
    // The spaces between runs carry only the base look.
    EXPECT_EQ(at(" "), renderer::baseAttributes());
}

TEST(CleanMessageBodyRenderer, DetectsLinksInPlainText) {
    const StyledText text = renderer::render(QString(), QStringLiteral("See https://example.com."));
    ASSERT_EQ(text.text(), QStringLiteral("See https://example.com."));
    ASSERT_EQ(text.runs().size(), 3);
    EXPECT_EQ(text.runs().at(1),
              (StyledRun{4, 19, linkAttributes(QStringLiteral("https://example.com"))}));
    EXPECT_EQ(text.runs().at(2).attributes, renderer::baseAttributes());
}

TEST(CleanMessageBodyRenderer, FallsBackFromBlankHtmlToPlainTextToNothing) {
    struct Row {
        const char *name;
        QString html;
        QString plain;
        QString text;
    };
    // Blank HTML falls through to the plain text, and blank plain text to an empty result. Edge
    // no-break spaces are trimmed, but one between words stays as U+00A0 in HTML.
    const QList<Row> rows = {
        {"blank html", QStringLiteral(" \u00A0\n"), QStringLiteral("plain"),
         QStringLiteral("plain")},
        {"html without text", QStringLiteral("<p>&nbsp;</p><div> </div>"),
         QStringLiteral("\r\nplain\r\n"), QStringLiteral("plain")},
        {"nothing anywhere", QStringLiteral("<p>&nbsp;</p>"), QStringLiteral(" \u00A0 "),
         QString()},
        {"edges trimmed in html", QStringLiteral("<p>&nbsp;</p><p>&nbsp;a&nbsp;b&nbsp;</p><br>"),
         QString(), QStringLiteral("a\u00A0b")},
        {"edges trimmed in plain", QString(), QStringLiteral("\u00A0\n\n a b \n\n"),
         QStringLiteral("a b")},
    };
    for (const Row &row : rows) {
        const StyledText text = renderer::render(row.html, row.plain);
        EXPECT_EQ(text.text(), row.text) << row.name;
    }
    // With both inputs empty there are no runs at all, not even one empty run.
    EXPECT_TRUE(renderer::render(QString(), QString()).runs().isEmpty());
}

TEST(CleanMessageBodyRenderer, AnImageAloneIsABody) {
    const StyledText text =
        renderer::render(QStringLiteral("<p><img src='%1'></p>").arg(TestImages::pngDataUrl()),
                         QStringLiteral("alt"));
    // The lone image becomes one object replacement character carrying the image, and the plain
    // "alt" is not used.
    ASSERT_EQ(text.text(), QStringLiteral("\uFFFC"));
    EXPECT_TRUE(text.attributesAt(0).image.has_value());
}

TEST(CleanMessageBodyRenderer, PlainTextFromHtmlDropsImagesAndNoBreakSpaces) {
    // No-break spaces become plain spaces, the image disappears, paragraphs are joined by one
    // newline and the trailing newline goes.
    EXPECT_EQ(
        renderer::plainTextFromHTML(QStringLiteral("<p>&nbsp;a&nbsp;<img src='%1'>b</p><p>c</p>\n")
                                        .arg(TestImages::pngDataUrl())),
        QStringLiteral("a b\nc"));
    EXPECT_EQ(renderer::plainTextFromHTML(QString()), QString());
}
} // namespace clean_message_body_renderer_test
