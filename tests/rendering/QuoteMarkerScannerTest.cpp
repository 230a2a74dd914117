/*
 * Checks that QuoteMarkerScanner finds each quote marker in HTML, and each reply-header or
 * separator line in text, at the same offset as a reference regular expression. It does this first
 * on hand-written inputs, then on tens of thousands of randomly assembled strings, and last on
 * large repetitive inputs. The reference patterns sit in two static tables keyed by marker and by
 * language and run through expressionMatch. generated builds the random strings from a list of
 * pieces with a seeded generator, so every run sees the same inputs.
 */
#include "rendering/QuoteMarkerScanner.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>

using namespace kestrevale;
using HtmlMarker = QuoteMarkerScanner::HtmlMarker;
using ReplyHeader = QuoteMarkerScanner::ReplyHeader;

namespace quote_marker_scanner_test {

// The scanner is held to the engine's case-insensitive, Unicode-aware rules. Pieces such as the
// long-s spelling of "class", and non-ASCII spaces and line separators, probe how these options
// treat letters and white space, and the scanner must agree whichever way the engine decides.
constexpr auto options =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// The expressions themselves, run by the regular-expression engine: the scanner must find
// exactly what they find.
qsizetype expressionMatch(const QString &pattern, const QString &text) {
    // A fresh expression is compiled on every call, which the random loops accept for the sake of
    // simplicity.
    const QRegularExpressionMatch match = QRegularExpression(pattern, options).match(text);
    // The leftmost match start, or -1 when nothing matches, is the convention the scanner's
    // results are compared against.
    return match.hasMatch() ? match.capturedStart() : -1;
}

// Each pattern ends by requiring the tag's closing ">", so a tag that never closes never matches.
// Only the generic blockquote pattern accepts a bare "<blockquote>", and it needs white space
// after the tag name before any attributes.
const std::array<std::pair<HtmlMarker, QString>, 4> &htmlExpressions() {
    static const std::array<std::pair<HtmlMarker, QString>, 4> expressions{{
        {HtmlMarker::gmailQuote,
         QStringLiteral(R"(<div[^>]+class\s*=\s*['"][^'"]*gmail_quote[^'"]*['"][^>]*>)")},
        {HtmlMarker::replyWrapper,
         QStringLiteral(R"(<div[^>]+(?:id\s*=\s*['"]divRplyFwdMsg['"]|class\s*=\s*['"])"
                        R"([^'"]*(?:protonmail_quote|yahoo_quoted|moz-cite-prefix)[^'"]*['"])"
                        R"()[^>]*>)")},
        {HtmlMarker::citeBlockquote,
         QStringLiteral(R"(<blockquote[^>]+type\s*=\s*['"]cite['"][^>]*>)")},
        {HtmlMarker::genericBlockquote, QStringLiteral(R"(<blockquote(?:\s[^>]*)?>)")},
    }};
    return expressions;
}

// In the German pattern, the atomic group commits to the first " schrieb " on a line, so a later "
// schrieb " is never retried. The generated pieces repeat that word so the scanner's handling of
// this choice is exercised.
const std::array<std::pair<ReplyHeader, QString>, 3> &headerExpressions() {
    static const std::array<std::pair<ReplyHeader, QString>, 3> expressions{{
        {ReplyHeader::english, QStringLiteral(R"((?m)^On .+ wrote:\s*$)")},
        {ReplyHeader::german, QStringLiteral(R"((?m)^Am (?>.+? schrieb ).+:\s*$)")},
        {ReplyHeader::french, QStringLiteral(R"((?m)^Le .+ a écrit :\s*$)")},
    }};
    return expressions;
}

// [-\s]* can also swallow line breaks, so a match may begin on an empty line above the visible
// separator.
const QString originalMessageExpression = QStringLiteral(R"((?m)^[-\s]*Original Message[-\s]*$)");

// bounded(1, 30) excludes its upper end, so a string holds 1 to 29 pieces. That keeps it short
// enough to print in a failure message.
QString generated(QRandomGenerator &random, const QStringList &pieces) {
    QString text;
    const int count = random.bounded(1, 30);
    for (int piece = 0; piece < count; ++piece)
        text += pieces.at(random.bounded(pieces.size()));
    return text;
}

TEST(QuoteMarkerScanner, FindsTheMarkersOfTheCommonMailPrograms) {
    const QString html = QStringLiteral(
        "<p>a</p><blockquote>b</blockquote><div id=\"divRplyFwdMsg\">c</div>"
        "<div dir=ltr class='x GMAIL_QUOTE y'>d</div><blockquote type=cite>e</blockquote>"
        "<blockquote\ntype = 'cite'>f</blockquote>");
    // "<p>a</p>" is 8 characters, so the first blockquote starts at 8.
    EXPECT_EQ(QuoteMarkerScanner::firstHtmlMarker(HtmlMarker::genericBlockquote, html), 8);
    // 8 + "<blockquote>" (12) + "b" (1) + "</blockquote>" (13) = 34.
    EXPECT_EQ(QuoteMarkerScanner::firstHtmlMarker(HtmlMarker::replyWrapper, html), 34);
    // 34 + the 24-character reply-wrapper tag + "c" + "</div>" (6) = 65. The class matches despite
    // its upper case and an unquoted attribute before it.
    EXPECT_EQ(QuoteMarkerScanner::firstHtmlMarker(HtmlMarker::gmailQuote, html), 65);
    // The earlier "<blockquote type=cite>" has an unquoted value, which the cite pattern rejects,
    // so the first match is the tag split by a newline.
    EXPECT_EQ(QuoteMarkerScanner::firstHtmlMarker(HtmlMarker::citeBlockquote, html),
              html.lastIndexOf(QStringLiteral("<blockquote\n")));
    // A quoted value may hold a ">", and a tag only closes after it.
    EXPECT_EQ(QuoteMarkerScanner::firstHtmlMarker(HtmlMarker::gmailQuote,
                                                  QStringLiteral("<div class='a>gmail_quote'>")),
              0);
    // Without a closing ">" the tag is never complete, so nothing is found.
    EXPECT_EQ(QuoteMarkerScanner::firstHtmlMarker(HtmlMarker::gmailQuote,
                                                  QStringLiteral("<div class='gmail_quote'")),
              -1);

    const QString text = QStringLiteral("Hi\n\n  ---- original MESSAGE ----\nFrom: a\n"
                                        "On Mon, Ada wrote: \nAm 3. schrieb Bob:\nLe lun., Eve a "
                                        "écrit :");
    // The text begins "Hi\n\n". Position 3 starts the empty line, and [-\s]* consumes its newline
    // and the leading spaces, so the match starts at 3 rather than at 4.
    EXPECT_EQ(QuoteMarkerScanner::firstOriginalMessageLine(text), 3);
    // The trailing space after "wrote:" is allowed by \s*$.
    EXPECT_EQ(QuoteMarkerScanner::firstReplyHeader(ReplyHeader::english, text),
              text.indexOf(QStringLiteral("On ")));
    EXPECT_EQ(QuoteMarkerScanner::firstReplyHeader(ReplyHeader::german, text),
              text.indexOf(QStringLiteral("Am ")));
    EXPECT_EQ(QuoteMarkerScanner::firstReplyHeader(ReplyHeader::french, text),
              text.indexOf(QStringLiteral("Le ")));
}

// Languages are tried in a fixed order (English, then German, then French). The first language
// that has any header wins, even when a later language's header comes earlier in the text.
TEST(QuoteMarkerScanner, FirstLanguageWithAHeaderWinsOverAnEarlierHeaderOfALaterOne) {
    using Found = std::optional<std::pair<ReplyHeader, qsizetype>>;
    const QString german = QStringLiteral("Am 3. schrieb Bob:\n");
    const QString english = QStringLiteral("on Mon, Ada WROTE:  \n");
    const QString french = QStringLiteral("Le lun., Eve a écrit :");
    // The English header is last in the text, with a lower-case "on" and upper-case "WROTE", yet
    // it still beats the French and German headers above it.
    EXPECT_EQ(QuoteMarkerScanner::firstReplyHeaderOfFirstLanguage(french + '\n' + german + english),
              (Found{{ReplyHeader::english, french.size() + 1 + german.size()}}));
    EXPECT_EQ(QuoteMarkerScanner::firstReplyHeaderOfFirstLanguage(french + '\n' + german),
              (Found{{ReplyHeader::german, french.size() + 1}}));
    EXPECT_EQ(QuoteMarkerScanner::firstReplyHeaderOfFirstLanguage(QStringLiteral("x\n") + french),
              (Found{{ReplyHeader::french, 2}}));
    // "On" without "wrote:", a bare "Am" and a bare "Le" are no headers in any language, so the
    // result is empty.
    EXPECT_EQ(
        QuoteMarkerScanner::firstReplyHeaderOfFirstLanguage(QStringLiteral("On its own\n\nAm\nLe")),
        Found());
}

TEST(QuoteMarkerScanner, AgreesWithTheExpressionsOnGeneratedMarkup) {
    const QStringList pieces = {
        QStringLiteral("<div"),
        QStringLiteral("<DIV"),
        QStringLiteral("<divx"),
        QStringLiteral("<blockquote"),
        QStringLiteral("<BlocKquote"),
        QStringLiteral("<blocquote"),
        QStringLiteral(" class"),
        QStringLiteral("claſs"),
        QStringLiteral(" id"),
        QStringLiteral(" type"),
        QStringLiteral("="),
        QStringLiteral(" = "),
        QStringLiteral("\""),
        QStringLiteral("'"),
        QStringLiteral(">"),
        QStringLiteral("<"),
        QStringLiteral("gmail_quote"),
        QStringLiteral("gmail"),
        QStringLiteral("_quote"),
        QStringLiteral("divRplyFwdMsg"),
        QStringLiteral("DIVRPLYFWDMSG"),
        QStringLiteral("yahoo_quoted"),
        QStringLiteral("moz-cite-prefix"),
        QStringLiteral("protonmail_quote"),
        QStringLiteral("cite"),
        QStringLiteral("x"),
        QStringLiteral(" "),
        QStringLiteral("\n"),
        QStringLiteral("\t"),
        QStringLiteral("\u00A0"),
        QStringLiteral("\u180E"),
        QStringLiteral("\u2028"),
        QStringLiteral("\u200B"),
    };
    // The fixed seed makes every run test the same 20000 strings, so a disagreement reproduces.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 20000; ++round) {
        const QString html = generated(random, pieces);
        // ASSERT stops at the first disagreement and prints the marker's number and the input that
        // caused it.
        for (const auto &[marker, expression] : htmlExpressions()) {
            ASSERT_EQ(QuoteMarkerScanner::firstHtmlMarker(marker, html),
                      expressionMatch(expression, html))
                << int(marker) << " in " << html.toStdString();
        }
    }
}

TEST(QuoteMarkerScanner, AgreesWithTheLineExpressionsOnGeneratedText) {
    const QStringList pieces = {
        QStringLiteral("On "),
        QStringLiteral("on "),
        QStringLiteral("ON"),
        QStringLiteral(" wrote:"),
        QStringLiteral(" WROTE:"),
        QStringLiteral("wrote:"),
        QStringLiteral("Am "),
        QStringLiteral(" schrieb "),
        QStringLiteral(" ſchrieb "),
        QStringLiteral("schrieb"),
        QStringLiteral("Le "),
        QStringLiteral(" a écrit :"),
        QStringLiteral(" A ÉCRIT :"),
        QStringLiteral("Original Message"),
        QStringLiteral("original message"),
        QStringLiteral("Original"),
        QStringLiteral(" Message"),
        QStringLiteral("-"),
        QStringLiteral("--"),
        QStringLiteral(":"),
        QStringLiteral("x"),
        QStringLiteral(" "),
        QStringLiteral("\n"),
        QStringLiteral("\n\n"),
        QStringLiteral("\t"),
        QStringLiteral("\u00A0"),
        QStringLiteral("\u2028"),
        QStringLiteral("\u0085"),
        QStringLiteral("\u180E"),
        QStringLiteral("\u000B"),
    };
    QRandomGenerator random(20261215);
    for (int round = 0; round < 20000; ++round) {
        const QString text = generated(random, pieces);
        // Every language's header and the separator line are compared on the same string.
        for (const auto &[language, expression] : headerExpressions()) {
            ASSERT_EQ(QuoteMarkerScanner::firstReplyHeader(language, text),
                      expressionMatch(expression, text))
                << int(language) << " in " << text.toStdString();
        }
        ASSERT_EQ(QuoteMarkerScanner::firstOriginalMessageLine(text),
                  expressionMatch(originalMessageExpression, text))
            << text.toStdString();
    }
}

// In the blockquote-type row, the tag starts with "<blockquote" followed by white space and
// reaches the final ">", so the generic marker matches at 0. The cite marker fails because its
// value never reads "cite" between quotes.
TEST(QuoteMarkerScanner, StaysLinearOnHostileBodies) {
    // Each of these takes the expressions minutes without the JIT compiler.
    // Only a plain blockquote start followed by white space and some ">" matches, at once.
    const QList<std::pair<QString, qsizetype>> html = {
        {QStringLiteral("<blockquote ").repeated(100000), -1},
        {QStringLiteral("<div class='gmail ").repeated(60000) + QStringLiteral(">"), -1},
        {QStringLiteral("<div class='x' id='y' ").repeated(60000) + QStringLiteral(">"), -1},
        {QStringLiteral("<blockquote type='cit").repeated(60000) + QStringLiteral(">"), 0},
        {QStringLiteral("<div id='divRplyFwdMsg").repeated(60000) + QStringLiteral(">"), -1},
        {QStringLiteral("<div class=\"gmail_quote").repeated(60000), -1},
    };
    // Any marker other than the generic blockquote must report -1 for every row.
    for (const auto &[body, blockquote] : html) {
        for (const auto &[marker, expression] : htmlExpressions())
            EXPECT_EQ(QuoteMarkerScanner::firstHtmlMarker(marker, body),
                      marker == HtmlMarker::genericBlockquote ? blockquote : -1);
    }
    // The first two rows miss by one character: a trailing "s" keeps the line from ending, and an
    // "x" is neither dash nor white space. The other rows never end a line where a header would
    // need to end.
    const QStringList text = {
        QStringLiteral("\n-- ").repeated(200000) + QStringLiteral("Original Messages"),
        QStringLiteral("- \n").repeated(200000) + QStringLiteral("xOriginal Message"),
        QStringLiteral("Original Message x ").repeated(60000),
        QStringLiteral("On x wrote: y ").repeated(60000),
        QStringLiteral("Am x schrieb y ").repeated(60000),
        QStringLiteral("Am ") + QStringLiteral(" schrieb ").repeated(100000),
    };
    for (const QString &body : text) {
        EXPECT_EQ(QuoteMarkerScanner::firstOriginalMessageLine(body), -1);
        for (const auto &[language, expression] : headerExpressions())
            EXPECT_EQ(QuoteMarkerScanner::firstReplyHeader(language, body), -1);
    }
}
} // namespace quote_marker_scanner_test
