/*
 * Tests LinkDetector::detect, which reports each link it finds as a start, a length and the URL to
 * open. A parameterised table gives each case its text and the expected links as (linked text,
 * URL) pairs. Each found link's text is cut out of the input by its offsets and compared in order
 * with the table. The cases cover trailing punctuation, brackets opened inside or outside a link,
 * quotes, bare www hosts (given https), email addresses (given mailto), other schemes left as
 * text, and offsets after characters that take two UTF-16 units. Two further tests check searching
 * within a sub-range and linear time on long runs of punctuation and address characters.
 */
#include "rendering/LinkDetector.h"

#include "RenderingTestPrinters.h"

#include <gtest/gtest.h>

using namespace kestrevale;

namespace link_detector_test {

struct LinkCase {
    // Also serves as the gtest parameter name through the naming lambda, so it must be a valid
    // gtest name: letters, digits and underscores.
    const char *name;
    QString text;
    // Each found link as (linked text, URL).
    QList<std::pair<QString, QString>> links;
};

// Prints only the case name, so a failure names its row instead of dumping QString fields.
void PrintTo(const LinkCase &value, std::ostream *out) {
    *out << value.name;
}

class LinkDetection : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkDetection, FindsWebAddressesAndEmails) {
    const LinkCase &row = GetParam();
    // URLs are compared as QUrl on both sides, so the expected strings are parsed the same way as
    // the detector's result.
    QList<std::pair<QString, QUrl>> found;
    for (const DetectedLink &link : LinkDetector::detect(row.text))
        found.append({row.text.mid(link.start, link.length), link.url});
    QList<std::pair<QString, QUrl>> expected;
    for (const auto &[text, url] : row.links)
        expected.append({text, QUrl(url)});
    EXPECT_EQ(found, expected);
}

// The lambda names each instance after its row, giving test names such as
// Cases/LinkDetection.FindsWebAddressesAndEmails/SentenceFullStop.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkDetection,
    testing::Values(
        LinkCase{"SentenceFullStop",
                 QStringLiteral("See https://example.com/path."),
                 {{QStringLiteral("https://example.com/path"),
                   QStringLiteral("https://example.com/path")}}},
        LinkCase{"QueryAndFragment",
                 QStringLiteral("go http://example.com/a?b=c&d=e#top!"),
                 {{QStringLiteral("http://example.com/a?b=c&d=e#top"),
                   QStringLiteral("http://example.com/a?b=c&d=e#top")}}},
        LinkCase{
            "BracketsOpenedOutside",
            QStringLiteral("(see https://example.com/x) and <https://example.org>"),
            {{QStringLiteral("https://example.com/x"), QStringLiteral("https://example.com/x")},
             {QStringLiteral("https://example.org"), QStringLiteral("https://example.org")}}},
        LinkCase{"BracketsOpenedInside",
                 QStringLiteral("https://en.wikipedia.org/wiki/Heat_(1995_film)."),
                 {{QStringLiteral("https://en.wikipedia.org/wiki/Heat_(1995_film)"),
                   QStringLiteral("https://en.wikipedia.org/wiki/Heat_(1995_film)")}}},
        LinkCase{"QuotedUrl",
                 QStringLiteral("\"https://example.com\", he said"),
                 {{QStringLiteral("https://example.com"), QStringLiteral("https://example.com")}}},
        LinkCase{"WwwHostGetsHttps",
                 QStringLiteral("visit www.example.com, now"),
                 {{QStringLiteral("www.example.com"), QStringLiteral("https://www.example.com")}}},
        LinkCase{"WwwInsideUrlIsOneLink",
                 QStringLiteral("http://www.example.com/x"),
                 {{QStringLiteral("http://www.example.com/x"),
                   QStringLiteral("http://www.example.com/x")}}},
        LinkCase{"WwwInAnyCase",
                 QStringLiteral("visit WwW.example.com"),
                 {{QStringLiteral("WwW.example.com"), QStringLiteral("https://WwW.example.com")}}},
        LinkCase{"RepeatedLinksEachFound",
                 QStringLiteral("https://a.example https://a.example x@a.example x@a.example"),
                 {{QStringLiteral("https://a.example"), QStringLiteral("https://a.example")},
                  {QStringLiteral("https://a.example"), QStringLiteral("https://a.example")},
                  {QStringLiteral("x@a.example"), QStringLiteral("mailto:x@a.example")},
                  {QStringLiteral("x@a.example"), QStringLiteral("mailto:x@a.example")}}},
        LinkCase{"WwwGluedToAWordIsNoLink", QStringLiteral("abcwww.example.com"), {}},
        LinkCase{"EmailGetsMailto",
                 QStringLiteral("Write to ada.l+news@mail.example.co.uk."),
                 {{QStringLiteral("ada.l+news@mail.example.co.uk"),
                   QStringLiteral("mailto:ada.l+news@mail.example.co.uk")}}},
        LinkCase{"EmailWithoutTopLevelDomain", QStringLiteral("root@localhost"), {}},
        LinkCase{"OtherSchemesAreText",
                 QStringLiteral("ftp://example.com javascript:alert(1) file:///etc/passwd"),
                 {}},
        LinkCase{"SchemeWithoutHost", QStringLiteral("http:// and https://."), {}},
        LinkCase{"UtfSixteenOffsetsAfterEmoji",
                 QStringLiteral("😀😀 https://example.com"),
                 {{QStringLiteral("https://example.com"), QStringLiteral("https://example.com")}}},
        LinkCase{"InternationalHost",
                 QStringLiteral("https://bücher.example/straße"),
                 {{QStringLiteral("https://bücher.example/straße"),
                   QStringLiteral("https://bücher.example/straße")}}},
        LinkCase{"EmailAndUrlInOrder",
                 QStringLiteral("bob@example.com or https://example.com"),
                 {{QStringLiteral("bob@example.com"), QStringLiteral("mailto:bob@example.com")},
                  {QStringLiteral("https://example.com"), QStringLiteral("https://example.com")}}}),
    [](const testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

TEST(LinkDetector, SearchesOnlyTheGivenRangeAndReportsOffsetsInTheWholeText) {
    const QString text = QStringLiteral("a@example.com https://one.example https://two.example");
    const QList<DetectedLink> links = LinkDetector::detect(text, 14, 19);
    ASSERT_EQ(links.size(), 1);
    // The start is 14, not 0: offsets stay relative to the whole text, not to the searched range.
    EXPECT_EQ(links.first().start, 14);
    EXPECT_EQ(links.first().length, 19);
    EXPECT_EQ(links.first().url, QUrl(QStringLiteral("https://one.example")));
}

TEST(LinkDetector, StaysLinearOnLongRunsOfPunctuationAndAddressCharacters) {
    // Each would take minutes with a backtracking pattern or a rescan per stripped character.
    const QString punctuation = QStringLiteral("https://example.com") + QString(200000, u'.');
    // The 200000 trailing dots are all stripped, leaving the single link.
    EXPECT_EQ(LinkDetector::detect(punctuation).size(), 1);
    const QString address = QString(200000, u'a') + QStringLiteral("@") + QString(200000, u'b');
    // No dot follows the "@", so, as with "root@localhost", no email link is formed.
    EXPECT_TRUE(LinkDetector::detect(address).isEmpty());
    const QString brackets = QStringLiteral("https://example.com/") + QString(100000, u')');
    ASSERT_EQ(LinkDetector::detect(brackets).size(), 1);
    EXPECT_EQ(LinkDetector::detect(brackets).first().length, 20);
}
} // namespace link_detector_test
