/*
 * Tests a string split into runs of attributes. Appending merges equal neighbours and drops empty
 * pieces. Slicing keeps each character's attributes and clamps its bounds. Updates over one range,
 * many ranges or every run split runs at the range edges and then merge neighbours that came out
 * equal. Most tests start from sample(), whose three pieces make runs of 6, 4 and 5 characters
 * over "plain bold tail".
 */
#include "rendering/StyledText.h"

#include "RenderingTestPrinters.h"

#include <gtest/gtest.h>

using namespace kestrevale;

namespace styled_text_test {

// Differs from default attributes only in bold, so a run compared against a default run fails on
// that flag alone.
StyledAttributes bold() {
    StyledAttributes attributes;
    attributes.bold = true;
    return attributes;
}

// Runs are [0,6) plain, [6,10) bold and [10,15) plain, which the offsets used in the tests below
// rely on.
StyledText sample() {
    StyledText text;
    text.append(QStringLiteral("plain "), {});
    text.append(QStringLiteral("bold"), bold());
    text.append(QStringLiteral(" tail"), {});
    return text;
}

TEST(StyledText, AppendMergesEqualNeighboursAndSkipsEmptyText) {
    StyledText text;
    text.append(QStringLiteral("a"), {});
    text.append(QString(), bold());
    text.append(QStringLiteral("b"), {});
    // "a" and "b" both carry default attributes and the empty bold piece adds no run, so they join
    // into one run at 0 of length 2.
    ASSERT_EQ(text.runs().size(), 1);
    EXPECT_EQ(text.runs().first(), (StyledRun{0, 2, {}}));
}

TEST(StyledText, MidKeepsAttributesAndClampsBounds) {
    const StyledText text = sample();
    // Offset 4 is the "n" of "plain", so six characters reach through the space into the whole of
    // "bold". The slice holds a plain run of 2 and a bold run at 2 of length 4.
    const StyledText middle = text.mid(4, 6); // "n bold"
    EXPECT_EQ(middle.text(), QStringLiteral("n bold"));
    ASSERT_EQ(middle.runs().size(), 2);
    EXPECT_EQ(middle.runs().at(1), (StyledRun{2, 4, bold()}));

    EXPECT_EQ(text.mid(6).text(), QStringLiteral("bold tail"));
    // The negative start is clamped to 0 while the length stays 2, giving "pl" rather than an
    // empty string.
    EXPECT_EQ(text.mid(-3, 2).text(), QStringLiteral("pl"));
    EXPECT_TRUE(text.mid(100, 5).isEmpty());
    // A zero-length slice has no runs at all, not one empty run.
    EXPECT_TRUE(text.mid(3, 0).runs().isEmpty());
}

TEST(StyledText, UpdateAttributesSplitsRunsAtTheRangeAndMergesAfterwards) {
    StyledText text = sample();
    // Start 2 and length 6 cover characters 2 to 7, which is "ain " plus "bo". The runs become
    // [0,2) plain, [2,6) italic, [6,8) bold italic, [8,10) bold and [10,15) plain, which makes
    // five.
    text.updateAttributes(2, 6, [](StyledAttributes &attributes) { attributes.italic = true; });
    ASSERT_EQ(text.runs().size(), 5);
    EXPECT_EQ(text.runs().at(0).length, 2);
    EXPECT_TRUE(text.attributesAt(2).italic);
    EXPECT_TRUE(text.attributesAt(7).italic && text.attributesAt(7).bold);
    EXPECT_FALSE(text.attributesAt(8).italic);

    // Making everything bold leaves one run.
    text.updateAttributes(0, text.length(),
                          [](StyledAttributes &attributes) { attributes = bold(); });
    // Every run now has equal attributes, so all five merge back into one.
    ASSERT_EQ(text.runs().size(), 1);
    EXPECT_EQ(text.runs().first(), (StyledRun{0, text.length(), bold()}));
}

TEST(StyledText, UpdatingManyRangesAtOnceEqualsUpdatingThemOneByOne) {
    // "plain bold tail": ranges inside a run, across two runs, touching and at the very end.
    const QList<std::pair<qsizetype, qsizetype>> ranges{{1, 2}, {4, 4}, {8, 1}, {9, 2}, {14, 5}};
    // Odd-numbered ranges also turn italic, so neighbouring ranges can differ and must not merge.
    const auto underlineByRange = [](qsizetype range, StyledAttributes &attributes) {
        attributes.underline = true;
        attributes.italic = range % 2 == 1;
    };
    StyledText expected = sample();
    // The one-by-one updates are the reference. Ranges {8,1} and {9,2} touch, {4,4} crosses from
    // "plain" into "bold", and {14,5} runs past the end at 15.
    for (qsizetype range = 0; range < ranges.size(); ++range)
        expected.updateAttributes(
            ranges.at(range).first, ranges.at(range).second,
            [&](StyledAttributes &attributes) { underlineByRange(range, attributes); });
    StyledText text = sample();
    text.updateAttributesInRanges(ranges, underlineByRange);
    EXPECT_EQ(text, expected);

    StyledText untouched = sample();
    // An empty list of ranges must leave both the text and its runs as they were.
    untouched.updateAttributesInRanges({}, underlineByRange);
    EXPECT_EQ(untouched, sample());
}
TEST(StyledText, UpdatingEveryRunInPlaceEqualsUpdatingTheWholeText) {
    const QList<std::function<void(StyledAttributes &)>> changes{
        // Neighbours that come out equal merge, here into one run.
        [](StyledAttributes &attributes) { attributes = bold(); },
        // Runs that stay different stay apart.
        [](StyledAttributes &attributes) { attributes.underline = true; },
    };
    for (qsizetype index = 0; index < changes.size(); ++index) {
        StyledText expected = sample();
        expected.updateAttributes(0, expected.length(), changes.at(index));
        StyledText text = sample();
        // A copy taken before the update must still equal sample() afterwards, so the in-place
        // update may not change a text the copy was made from.
        const StyledText shared = text;
        text.updateEveryRun(changes.at(index));
        EXPECT_EQ(text, expected) << index;
        EXPECT_EQ(shared, sample()) << index;
    }
    StyledText empty;
    // On a text with no runs there is nothing to update, and no run is created.
    empty.updateEveryRun(changes.first());
    EXPECT_TRUE(empty.runs().isEmpty());
}
} // namespace styled_text_test
