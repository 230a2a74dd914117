/*
 * Tests the image-tag scanner by holding it against a reference regular expression run by the
 * regular-expression engine. The reference is used on hand-written rows, on markup strung together
 * at random from fragments, and on long unclosed tags, where only the scanner is run. Each scanner
 * match is compared field by field with the expression's match: the tag's start and length, then
 * the source's start and length. All offsets are in UTF-16 units of the QString.
 */
#include "rendering/ImageTagScanner.h"

#include "RenderingTestPrinters.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kestrevale;

namespace kestrevale {
// gtest finds this printer by argument-dependent lookup because it sits in the same namespace as
// ImageTagMatch, so failed comparisons show offsets instead of raw bytes.
void PrintTo(const ImageTagMatch &value, std::ostream *out) {
    *out << "{tag " << value.start << "+" << value.length << ", src " << value.sourceStart << "+"
         << value.sourceLength << "}";
}
} // namespace kestrevale

namespace image_tag_scanner_test {

// The image-tag expression itself, run by the regular-expression engine: the scanner must find
// exactly what it finds.
QList<ImageTagMatch> expressionMatches(const QString &html) {
    // Static, so it is compiled once and reused across the generated rounds. The three
    // alternatives are double-quoted, single-quoted and unquoted values; an unquoted value needs
    // at least one character, so "src=>" never matches. Because \bsrc only needs a word boundary,
    // "data-src" also matches, as the "lazy" row shows.
    static const QRegularExpression expression(
        QStringLiteral(
            R"re((?is)<img\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+))[^>]*>)re"),
        QRegularExpression::UseUnicodePropertiesOption);
    QList<ImageTagMatch> found;
    auto matches = expression.globalMatch(html);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Only one alternative can take part in a match; a group that did not take part reports a
        // start of -1. An empty quoted value still starts at a real offset and is recorded with
        // length 0.
        for (int group = 1; group <= 3; ++group) {
            if (match.capturedStart(group) >= 0) {
                found.append({match.capturedStart(), match.capturedLength(),
                              match.capturedStart(group), match.capturedLength(group)});
                break;
            }
        }
    }
    return found;
}

// Cuts each source out of the input by the scanner's offsets, so rows can state expected sources
// as plain strings.
QStringList sources(const QString &html) {
    QStringList found;
    for (const ImageTagMatch &match : ImageTagScanner::matches(html))
        found.append(html.mid(match.sourceStart, match.sourceLength));
    return found;
}

TEST(ImageTagScanner, FindsTheSourceOfEveryKindOfTag) {
    struct Row {
        QString html;
        QStringList sources;
    };
    // The emoji row checks that offsets count the emoji as two UTF-16 units. The "x>y" row checks
    // that a quoted value may hold a ">". Rows whose tag or source never closes must yield
    // nothing.
    const QList<Row> rows = {
        {QStringLiteral("<p>no images</p>"), {}},
        {QStringLiteral("<img src=\"a.png\"><IMG SRC='b.png'><img src=c.png>"),
         {QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")}},
        {QStringLiteral("<img alt='x' src = \"a\" width=2>"), {QStringLiteral("a")}},
        {QStringLiteral("<img\n data-src=\"lazy\" src=\"real\">"), {QStringLiteral("lazy")}},
        {QStringLiteral("<img src=\"x>y\">"), {QStringLiteral("x>y")}},
        {QStringLiteral("<img srcset='a 2x' src='b'>"), {QStringLiteral("b")}},
        {QStringLiteral("<image src='no'><imgx src='no'><img alt=src>"), {}},
        {QStringLiteral("<img src=>"), {}},
        {QStringLiteral("<img src=\"unclosed>"), {}},
        {QStringLiteral("<img src=a.png"), {}},
        {QStringLiteral("😀<img src='é'>"), {QStringLiteral("é")}},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(sources(row.html), row.sources) << row.html.toStdString();
        EXPECT_EQ(ImageTagScanner::matches(row.html), expressionMatches(row.html))
            << row.html.toStdString();
    }
}

TEST(ImageTagScanner, AgreesWithTheExpressionOnGeneratedMarkup) {
    // Fragments mix tag and attribute names, near misses such as "imgs" and "-src", every quote
    // character, "=" with and without spaces, and non-ASCII letters and spaces. Random
    // concatenations of these therefore keep landing on boundary cases.
    const QStringList pieces = {
        QStringLiteral("<img"),  QStringLiteral("<IMG"),   QStringLiteral(" src"),
        QStringLiteral("src"),   QStringLiteral("-src"),   QStringLiteral("Src"),
        QStringLiteral("ſrc"),   QStringLiteral("="),      QStringLiteral(" = "),
        QStringLiteral("\""),    QStringLiteral("'"),      QStringLiteral(">"),
        QStringLiteral("<"),     QStringLiteral("x"),      QStringLiteral(" "),
        QStringLiteral("\n"),    QStringLiteral("`"),      QStringLiteral("_"),
        QStringLiteral("é"),     QStringLiteral("\u00A0"), QStringLiteral("cid:a"),
        QStringLiteral("<imgs"), QStringLiteral("data-"),
    };
    // A fixed seed makes every run test the same inputs, so any failure can be reproduced.
    QRandomGenerator random(20260301);
    for (int round = 0; round < 20000; ++round) {
        QString html;
        const int count = random.bounded(1, 40);
        for (int piece = 0; piece < count; ++piece)
            html += pieces.at(random.bounded(pieces.size()));
        // ASSERT stops at the first disagreement, so only one failing input is printed.
        ASSERT_EQ(ImageTagScanner::matches(html), expressionMatches(html)) << html.toStdString();
    }
}

TEST(ImageTagScanner, StaysLinearOnTagsThatNeverClose) {
    // The expression needs minutes for each of these; the scan must not.
    EXPECT_TRUE(ImageTagScanner::matches(QStringLiteral("<img src=x ").repeated(200000)).isEmpty());
    EXPECT_TRUE(
        ImageTagScanner::matches(QStringLiteral("<img ").repeated(200000) + QStringLiteral(">"))
            .isEmpty());
    EXPECT_TRUE(ImageTagScanner::matches(QStringLiteral("<img src=\"a>") +
                                         QStringLiteral("<img alt=b>").repeated(200000))
                    .isEmpty());
    // The final ">" closes the first tag, whose attribute run swallows every later "<img src='a'
    // ", so exactly one match results.
    EXPECT_EQ(ImageTagScanner::matches(QStringLiteral("<img src='a' ").repeated(200000) +
                                       QStringLiteral(">"))
                  .size(),
              1);
}
} // namespace image_tag_scanner_test
