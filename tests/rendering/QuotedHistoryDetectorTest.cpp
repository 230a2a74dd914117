/*
 * Tests QuotedHistoryDetector::detect, which splits a body into authored text, an optional quoted
 * history and an optional signature, each with a confidence level. Every detection is reduced to a
 * Split of plain texts, so parameterized tables of HTML and plain-text rows can compare whole
 * results in one assertion. Further tests check that styling and links survive in the sections,
 * that large repetitive inputs return, and that several threads detecting at once agree with a
 * single-threaded call.
 */
#include "rendering/QuotedHistoryDetector.h"

#include "RenderingTestPrinters.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kestrevale;
using Confidence = QuotedHistoryDetector::Confidence;

namespace quoted_history_detector_test {

// A detection reduced to its plain texts; "-" stands for an absent section.
struct Split {
    QString authored;
    QString quoted;
    QString signature;
    Confidence confidence = Confidence::none;

    // The defaulted comparison covers all four members, so a mismatch in any section or in the
    // confidence fails the assertion.
    bool operator==(const Split &) const = default;
};

// gtest finds this overload by argument-dependent lookup in this namespace, so failed comparisons
// print readable fields; the confidence prints as its integer value.
void PrintTo(const Split &value, std::ostream *out) {
    *out << "{authored \"" << value.authored.toStdString() << "\", quoted \""
         << value.quoted.toStdString() << "\", signature \"" << value.signature.toStdString()
         << "\", confidence " << int(value.confidence) << "}";
}

// An absent section maps to the dash, while a present but empty section keeps its empty text, so
// the two stay distinguishable.
Split split(const QuotedHistoryDetector::Detection &detection) {
    const auto text = [](const std::optional<QuotedHistoryDetector::Section> &section) {
        return section ? section->plainText : QStringLiteral("-");
    };
    return {detection.authored.plainText, text(detection.quotedHistory), text(detection.signature),
            detection.confidence};
}

struct DetectCase {
    const char *name;
    QString html;
    QString plain;
    Split expected;
};

// Only the name is printed, keeping gtest's parameter listing short.
void PrintTo(const DetectCase &value, std::ostream *out) {
    *out << value.name;
}

// The fixture adds nothing; it only binds the rows to the parameterized test.
class Detection : public testing::TestWithParam<DetectCase> {};

const QString dash = QStringLiteral("-");

TEST_P(Detection, SplitsAuthoredQuotedAndSignature) {
    const DetectCase &row = GetParam();
    const auto detection = QuotedHistoryDetector::detect(row.html, row.plain);
    EXPECT_EQ(split(detection), row.expected);
    // The label is the same fixed text for every row, including rows with no quoted history.
    EXPECT_EQ(detection.quotedHistoryLabel, QStringLiteral("Quoted history"));
}

// Each row's name becomes its test name. When an HTML marker splits the body, the plain text is
// not used. Marker classes, the reply-wrapper id and a cite blockquote split with strong
// confidence. A plain blockquote splits only as heuristic, after a lead-in such as "Answers
// below:" or a "From:" line, and not when authored text follows it. A boundary at the very start
// is skipped and the next marker tried. A "-- " line and what follows up to the quote become the
// signature. A quote holding only white space leaves the body unsplit.
INSTANTIATE_TEST_SUITE_P(
    Html, Detection,
    testing::Values(
        DetectCase{"GmailQuote",
                   QStringLiteral("<div>Thanks, works now.</div><div class=\"gmail_quote\">"
                                  "<div>On Mon, Ada wrote:</div><blockquote>Try again?</blockquote>"
                                  "</div>"),
                   QStringLiteral("ignored while the html splits"),
                   {QStringLiteral("Thanks, works now."),
                    QStringLiteral("On Mon, Ada wrote:\nTry again?"), dash, Confidence::strong}},
        DetectCase{"OutlookReplyWrapper",
                   QStringLiteral("<p>Fine by me.</p><div id='divRplyFwdMsg'><b>From:</b> Bob</div>"
                                  "<p>Original text</p>"),
                   QString(),
                   {QStringLiteral("Fine by me."), QStringLiteral("From: Bob\nOriginal text"), dash,
                    Confidence::strong}},
        DetectCase{"BlockquoteAfterALeadIn",
                   QStringLiteral("<p>Answers below:</p><blockquote><p>Question</p></blockquote>"),
                   QString(),
                   {QStringLiteral("Answers below:"), QStringLiteral("Question"), dash,
                    Confidence::heuristic}},
        DetectCase{"BlockquoteAfterAFromLine",
                   QStringLiteral("<p>Yes.</p><p>From: Ada</p><blockquote>Question</blockquote>"),
                   QString(),
                   {QStringLiteral("Yes.\nFrom: Ada"), QStringLiteral("Question"), dash,
                    Confidence::heuristic}},
        DetectCase{
            "BlockquoteForEmphasisKeepsTheMessageWhole",
            QStringLiteral("<p>I think</p><blockquote>this matters</blockquote><p>a lot</p>"),
            QString(),
            {QStringLiteral("I think\nthis matters\na lot"), dash, dash, Confidence::none}},
        DetectCase{
            "BoundaryAtTheStartIsRejectedAndTheNextTried",
            QStringLiteral("<blockquote>Intro</blockquote><p>Reply</p>"
                           "<div class='gmail_quote'>Old</div>"),
            QString(),
            {QStringLiteral("Intro\nReply"), QStringLiteral("Old"), dash, Confidence::strong}},
        DetectCase{"OnlyTheCiteBlockquoteIsTriedAtASharedOffset",
                   QStringLiteral("<p>Sure</p><blockquote type=\"cite\">Old</blockquote>"),
                   QString(),
                   {QStringLiteral("Sure"), QStringLiteral("Old"), dash, Confidence::strong}},
        DetectCase{"SignatureAboveTheQuote",
                   QStringLiteral("<div>Body text</div><div>--&nbsp;</div><div>Ada</div>"
                                  "<div class='gmail_quote'>Old</div>"),
                   QString(),
                   {QStringLiteral("Body text"), QStringLiteral("Old"), QStringLiteral("-- \nAda"),
                    Confidence::strong}},
        DetectCase{"QuoteWithoutTextFallsThroughToPlainText",
                   QStringLiteral("<p>Reply</p><div class='gmail_quote'>&nbsp;</div>"),
                   QString(),
                   {QStringLiteral("Reply"), dash, dash, Confidence::none}}),
    [](const testing::TestParamInfo<DetectCase> &info) { return std::string(info.param.name); });

// Line breaks are normalized: "\r\n" becomes "\n" and trailing breaks are dropped. An English
// header beats an earlier German one. A "From:" line needs "Sent:" or "Subject:" company within
// its block; "To:" alone is not enough. Answers interleaved with quoted lines keep the body whole.
// A trailing run of ">" lines, even with blank or indented lines, splits as heuristic. A sign-off
// line counts as signature only in its exact case and not on the first line. Blank plain text
// falls back to the HTML's text, with entities decoded. A header on the first line gives no split.
INSTANTIATE_TEST_SUITE_P(
    PlainText, Detection,
    testing::Values(
        DetectCase{"EnglishReplyHeader",
                   QString(),
                   QStringLiteral("Sounds good.\r\n\r\nOn Mon, 3 Mar 2026, Ada <a@x.io> wrote:\r\n"
                                  "> Lunch?\r\n"),
                   {QStringLiteral("Sounds good."),
                    QStringLiteral("On Mon, 3 Mar 2026, Ada <a@x.io> wrote:\n> Lunch?"), dash,
                    Confidence::strong}},
        DetectCase{"EnglishWinsOverAnEarlierGermanHeader",
                   QString(),
                   QStringLiteral("Hallo\nAm Montag schrieb Ada Lovelace:\n> eins\nZwei\n"
                                  "On Monday Bob wrote:\n> two"),
                   {QStringLiteral("Hallo\nAm Montag schrieb Ada Lovelace:\n> eins\nZwei"),
                    QStringLiteral("On Monday Bob wrote:\n> two"), dash, Confidence::strong}},
        DetectCase{"GermanHeader",
                   QString(),
                   QStringLiteral("Danke\nAm 3. März 2026 um 10:00 schrieb Ada <a@x.de>:\n> Frage"),
                   {QStringLiteral("Danke"),
                    QStringLiteral("Am 3. März 2026 um 10:00 schrieb Ada <a@x.de>:\n> Frage"), dash,
                    Confidence::strong}},
        DetectCase{"FrenchHeader",
                   QString(),
                   QStringLiteral("Merci\nLe lun. 3 mars 2026, Ada a écrit :\n> Question"),
                   {QStringLiteral("Merci"),
                    QStringLiteral("Le lun. 3 mars 2026, Ada a écrit :\n> Question"), dash,
                    Confidence::strong}},
        DetectCase{"OriginalMessageLine",
                   QString(),
                   QStringLiteral("Agreed\n\n-----Original Message-----\nFrom: Bob\nOld"),
                   {QStringLiteral("Agreed"),
                    QStringLiteral("-----Original Message-----\nFrom: Bob\nOld"), dash,
                    Confidence::strong}},
        DetectCase{"InlineReplyIsNotSplit",
                   QString(),
                   QStringLiteral("Hi\nOn Mon Ada wrote:\n> first?\nyes\n> second?\nno"),
                   {QStringLiteral("Hi\nOn Mon Ada wrote:\n> first?\nyes\n> second?\nno"), dash,
                    dash, Confidence::none}},
        DetectCase{"TrailingQuoteBlock",
                   QString(),
                   QStringLiteral("Thanks\n\n> one\n\n>two\n  > three\n"),
                   {QStringLiteral("Thanks"), QStringLiteral("> one\n\n>two\n  > three"), dash,
                    Confidence::heuristic}},
        DetectCase{"FromSentSubjectBlock",
                   QString(),
                   QStringLiteral("Reply\n\nFrom: Ada\nSent: Monday\nTo: Bob\nSubject: Hi\n\nOld"),
                   {QStringLiteral("Reply"),
                    QStringLiteral("From: Ada\nSent: Monday\nTo: Bob\nSubject: Hi\n\nOld"), dash,
                    Confidence::strong}},
        DetectCase{
            "FromAndToAloneIsNoBlock",
            QString(),
            QStringLiteral("Reply\n\nFrom: Ada\nTo: Bob\n\nOld"),
            {QStringLiteral("Reply\n\nFrom: Ada\nTo: Bob\n\nOld"), dash, dash, Confidence::none}},
        // A "From:" line's block is the line and the seven after it, decided mid-text as at its
        // end.
        DetectCase{"FromBlockReachesItsEighthLine",
                   QString(),
                   QStringLiteral("Reply\nFrom: Ada\nSent: Monday\n1\n2\n3\n4\n5\nTo: Bob\n"
                                  "a\nb\nc\nd\ne\nf\ng\nh"),
                   {QStringLiteral("Reply"),
                    QStringLiteral("From: Ada\nSent: Monday\n1\n2\n3\n4\n5\nTo: Bob\n"
                                   "a\nb\nc\nd\ne\nf\ng\nh"),
                    dash, Confidence::strong}},
        DetectCase{"FromBlockEndsBeforeItsNinthLine",
                   QString(),
                   QStringLiteral("Reply\nFrom: Ada\nSent: Monday\n1\n2\n3\n4\n5\n6\nTo: Bob\n"
                                  "a\nb\nc\nd\ne\nf\ng\nh"),
                   {QStringLiteral("Reply\nFrom: Ada\nSent: Monday\n1\n2\n3\n4\n5\n6\nTo: Bob\n"
                                   "a\nb\nc\nd\ne\nf\ng\nh"),
                    dash, dash, Confidence::none}},
        DetectCase{"DashDashSpaceSignature",
                   QString(),
                   QStringLiteral("Body\n-- \nAda\n555-0100\n\nOn Mon Bob wrote:\n> q"),
                   {QStringLiteral("Body"), QStringLiteral("On Mon Bob wrote:\n> q"),
                    QStringLiteral("-- \nAda\n555-0100"), Confidence::strong}},
        DetectCase{"SentFromMyIPhone",
                   QString(),
                   QStringLiteral("Body\nSent from my iPhone\n\nOn Mon Bob wrote:\n> q"),
                   {QStringLiteral("Body"), QStringLiteral("On Mon Bob wrote:\n> q"),
                    QStringLiteral("Sent from my iPhone"), Confidence::strong}},
        DetectCase{"SignOffOnTheFirstLineIsBody",
                   QString(),
                   QStringLiteral("Sent from my iPad\n\nOn Mon Bob wrote:\n> q"),
                   {QStringLiteral("Sent from my iPad"), QStringLiteral("On Mon Bob wrote:\n> q"),
                    dash, Confidence::strong}},
        DetectCase{"LowerCaseSignOffIsBody",
                   QString(),
                   QStringLiteral("Body\nsent from my iphone\n\nOn Mon Bob wrote:\n> q"),
                   {QStringLiteral("Body\nsent from my iphone"),
                    QStringLiteral("On Mon Bob wrote:\n> q"), dash, Confidence::strong}},
        DetectCase{"EmojiBeforeTheHeader",
                   QString(),
                   QStringLiteral("👍🏽 Great 😀\nOn Tue Ada wrote:\n> 🎉"),
                   {QStringLiteral("👍🏽 Great 😀"), QStringLiteral("On Tue Ada wrote:\n> 🎉"),
                    dash, Confidence::strong}},
        DetectCase{"PlainTextFromHtmlWhenPlainIsBlank",
                   QStringLiteral("<p>Ok</p><p>On Mon Ada wrote:</p><p>&gt; q</p>"),
                   QStringLiteral(" \r\n"),
                   {QStringLiteral("Ok"), QStringLiteral("On Mon Ada wrote:\n> q"), dash,
                    Confidence::strong}},
        DetectCase{"HeaderOnTheFirstLineIsNoSplit",
                   QString(),
                   QStringLiteral("On Mon Ada wrote:\n> q"),
                   {QStringLiteral("On Mon Ada wrote:\n> q"), dash, dash, Confidence::none}},
        DetectCase{"Empty", QString(), QString(), {QString(), dash, dash, Confidence::none}},
        DetectCase{"WhitespaceOnly",
                   QStringLiteral(" <p>&nbsp;</p> "),
                   QStringLiteral("\n \t\n"),
                   {QString(), dash, dash, Confidence::none}}),
    [](const testing::TestParamInfo<DetectCase> &info) { return std::string(info.param.name); });

// "Bold " is five characters long, so offset 5 is the first letter of the linked word.
TEST(QuotedHistoryDetector, HtmlSectionsKeepTheirStyling) {
    const auto detection = QuotedHistoryDetector::detect(
        QStringLiteral("<p><b>Bold</b> <a href='https://example.com'>answer</a></p>"
                       "<div class='gmail_quote'><i>old</i></div>"),
        QString());
    ASSERT_TRUE(detection.quotedHistory.has_value());
    const StyledText &authored = detection.authored.attributedText;
    EXPECT_EQ(authored.text(), QStringLiteral("Bold answer"));
    EXPECT_TRUE(authored.attributesAt(0).bold);
    EXPECT_EQ(authored.attributesAt(5).link, QUrl(QStringLiteral("https://example.com")));
    EXPECT_TRUE(detection.quotedHistory->attributedText.attributesAt(0).italic);
}

TEST(QuotedHistoryDetector, PlainSectionsGetLinks) {
    const auto detection = QuotedHistoryDetector::detect(
        QString(), QStringLiteral("See www.example.com\nOn Mon Ada wrote:\n> https://a.example"));
    EXPECT_TRUE(detection.authored.attributedText.attributesAt(4).link.has_value());
    ASSERT_TRUE(detection.quotedHistory.has_value());
    const StyledText &quoted = detection.quotedHistory->attributedText;
    // The header line contains no "h", so the first "h" in the quoted section is the start of the
    // URL.
    EXPECT_TRUE(quoted.attributesAt(quoted.text().indexOf(u'h')).link.has_value());
}

// Inputs that make backtracking patterns or per-line rescans take time quadratic in their size;
// each must come back (the test's time limit catches a regression).
TEST(QuotedHistoryDetector, HostileBodiesComeBack) {
    // Each row targets one slow path: unclosed or unterminated tags, a long run of quoted lines
    // before a non-quoted tail, repeated "From:" lines, repeated signature separators, and deep
    // nesting around a header.
    const QList<std::pair<QString, QString>> bodies = {
        {QStringLiteral("<p>Reply</p>") + QStringLiteral("<blockquote ").repeated(60000),
         QString()},
        {QStringLiteral("<p>Reply</p>") + QStringLiteral("<div class='gmail ").repeated(40000) +
             QStringLiteral(">"),
         QString()},
        {QStringLiteral("<p>Reply</p>") + QStringLiteral("<blockquote type='cit").repeated(40000) +
             QStringLiteral(">"),
         QString()},
        {QStringLiteral("<p>Reply</p>") + QStringLiteral("<div id='divRplyFwdMsg").repeated(40000) +
             QStringLiteral(">"),
         QString()},
        {QString(), QStringLiteral("Am x schrieb y ").repeated(60000)},
        {QString(), QStringLiteral("On x wrote: y ").repeated(60000)},
        {QString(),
         QStringLiteral("x\n") + QStringLiteral("> q\n").repeated(100000) + QStringLiteral("tail")},
        {QString(), QStringLiteral("x\n") + QStringLiteral("From: a\n").repeated(100000)},
        {QString(), QStringLiteral("\n-- ").repeated(100000)},
        {QStringLiteral("<div>").repeated(5000) + QStringLiteral("On Mon Ada wrote:") +
             QStringLiteral("</div>").repeated(5000),
         QString()},
    };
    for (const auto &[html, plain] : bodies) {
        // Only the label is checked; the point is that each call returns.
        const auto detection = QuotedHistoryDetector::detect(html, plain);
        EXPECT_EQ(detection.quotedHistoryLabel, QStringLiteral("Quoted history"));
    }
}

TEST(QuotedHistoryDetector, DetectsOnSeveralThreadsAtOnce) {
    const QString html =
        QStringLiteral("<p>Reply <b>here</b></p><div class='gmail_quote'>"
                       "<p>On Mon Ada wrote:</p><blockquote>old</blockquote></div>");
    // The expected split comes from a single call before any thread starts.
    const auto expected = split(QuotedHistoryDetector::detect(html, QString()));
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the join is the only synchronisation needed before
    // reading the results.
    std::vector<Split> results(4);
    for (size_t index = 0; index < results.size(); ++index) {
        threads.emplace_back([&, index] {
            // Twenty rounds per thread give the calls time to overlap.
            for (int round = 0; round < 20; ++round)
                results[index] = split(QuotedHistoryDetector::detect(html, QString()));
        });
    }
    // Joining every thread before reading the results makes their writes visible here.
    for (std::thread &thread : threads)
        thread.join();
    for (const Split &result : results)
        EXPECT_EQ(result, expected);
}
} // namespace quoted_history_detector_test
