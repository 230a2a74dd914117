/*
 * Feeds hand-built RSS appcasts to UpdateFeed::parse and checks both the items it yields and the
 * errors it raises. The appcast helper wraps item XML, plus optional channel-level elements, in a
 * fixed rss and channel envelope that declares the sparkle namespace, so each case writes only
 * what it varies. Parsing produces items with a version, title and page, and newest() then picks
 * one using an ordering the caller supplies. Every malformed or hostile body must be rejected with
 * a DesktopError of the invalidResponse kind.
 */
#include "services/updater/UpdateFeed.h"
#include "services/DesktopError.h"

#include <QVersionNumber>

#include <gtest/gtest.h>

namespace kestrevale {
namespace update_feed_test {

// channelExtra is spliced in before the items; this is how cases supply a channel-level link for
// items to fall back to.
QByteArray appcast(const QByteArray &items, const QByteArray &channelExtra = {}) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Kestrevale</title>
)" + channelExtra +
           items + R"(
  </channel>
</rss>)";
}

TEST(UpdateFeed, ReadsVersionTitleAndPageWithTheirFallbacks) {
    // Each case pairs one item, plus optional channel content, with the exact UpdateFeedItem
    // expected, given as version, title and page.
    struct Case {
        const char *name;
        QByteArray item;
        QByteArray channelExtra;
        UpdateFeedItem expected;
    };
    // Wraps a URL string as the optional page field so that cases read as plain strings.
    const auto page = [](const char *url) {
        return std::optional<QUrl>(QUrl(QString::fromLatin1(url)));
    };
    // Version prefers a short version string, taken from an element or from the enclosure
    // attribute (1.5 beats 150), and falls back to the build number (160). Page prefers the item
    // link, then the release-notes link, then the channel link. File, javascript and custom-scheme
    // candidates are dropped, and when all of them are dropped the page stays empty. The enclosure
    // URL is never used as the page.
    const Case cases[] = {
        {"everything in elements",
         R"(<item><title>Kestrevale 1.4</title><link>https://kestrevale.app/releases/1.4</link>
            <sparkle:version>140</sparkle:version>
            <sparkle:shortVersionString>1.4</sparkle:shortVersionString>
            <enclosure url="https://cdn.example/Kestrevale-1.4.zip" sparkle:version="140"
                       sparkle:edSignature="c2lnbmF0dXJl" length="1024" type="application/octet-stream"/>
          </item>)",
         {},
         {"1.4", "Kestrevale 1.4", page("https://kestrevale.app/releases/1.4")}},
        {"short version on the enclosure",
         R"(<item><link>https://kestrevale.app/r</link><sparkle:version>150</sparkle:version>
            <enclosure url="https://cdn.example/k.zip" sparkle:shortVersionString="1.5" sparkle:version="150"/></item>)",
         {},
         {"1.5", std::nullopt, page("https://kestrevale.app/r")}},
        {"build version only",
         R"(<item><enclosure url="https://cdn.example/k.zip" sparkle:version="160"/></item>)",
         R"(<link>https://kestrevale.app/</link>)",
         {"160", std::nullopt, page("https://kestrevale.app/")}},
        {"release notes when the link is missing",
         R"(<item><sparkle:shortVersionString>1.7</sparkle:shortVersionString>
            <sparkle:releaseNotesLink>https://kestrevale.app/notes/1.7</sparkle:releaseNotesLink></item>)",
         R"(<link>https://kestrevale.app/</link>)",
         {"1.7", std::nullopt, page("https://kestrevale.app/notes/1.7")}},
        {"pages that are not web pages are never offered",
         R"(<item><sparkle:shortVersionString>1.8</sparkle:shortVersionString>
            <link>file:///usr/bin/evil</link>
            <sparkle:releaseNotesLink>javascript:alert(1)</sparkle:releaseNotesLink></item>)",
         R"(<link>kestrevale://auth/callback?code=x</link>)",
         {"1.8", std::nullopt, std::nullopt}},
        {"the download is never the page",
         R"(<item><sparkle:shortVersionString>1.9</sparkle:shortVersionString>
            <enclosure url="https://cdn.example/Kestrevale-1.9.zip"/></item>)",
         {},
         {"1.9", std::nullopt, std::nullopt}},
    };
    for (const Case &testCase : cases) {
        const UpdateFeed feed = UpdateFeed::parse(appcast(testCase.item, testCase.channelExtra));
        // Each case parses on its own; the case name is streamed into any failure so the broken
        // case can be identified.
        ASSERT_EQ(feed.items.size(), 1) << testCase.name;
        EXPECT_EQ(feed.items.first(), testCase.expected) << testCase.name;
    }
}

// The versionless item is dropped, leaving four. QVersionNumber compares segments as numbers, so
// 1.10 beats 1.9. 1.10 and 1.10.0 normalize to equal, and because isNewer is strict, the later one
// never replaces the first, so the item titled newest wins.
TEST(UpdateFeed, LeavesOutItemsWithoutAVersionAndPicksTheNewest) {
    const UpdateFeed feed = UpdateFeed::parse(appcast(R"(
        <item><title>no version</title><link>https://kestrevale.app/x</link></item>
        <item><sparkle:shortVersionString>1.9</sparkle:shortVersionString></item>
        <item><sparkle:shortVersionString>1.10</sparkle:shortVersionString><title>newest</title></item>
        <item><sparkle:shortVersionString>1.10.0</sparkle:shortVersionString><title>equal</title></item>
        <item><sparkle:shortVersionString>1.2</sparkle:shortVersionString></item>)"));
    ASSERT_EQ(feed.items.size(), 4);
    const auto isNewer = [](const QString &candidate, const QString &reference) {
        return QVersionNumber::fromString(candidate).normalized() >
               QVersionNumber::fromString(reference).normalized();
    };
    const auto newest = feed.newest(isNewer);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->title, QStringLiteral("newest"));
    // An empty feed yields no result instead of throwing.
    EXPECT_FALSE(UpdateFeed{}.newest(isNewer));
}

TEST(UpdateFeed, RejectsWhatIsNotAWellFormedFeed) {
    // Covers empty bytes, non-XML text, JSON, HTML, truncated RSS and a second root after rss;
    // each must be rejected rather than partly parsed.
    const QByteArray bodies[] = {
        "",
        "not xml",
        R"({"version":"1.2"})",
        "<html><body>Bad gateway</body></html>",
        R"(<rss version="2.0"><channel><item><title>cut off)",
        R"(<rss version="2.0"><channel></channel></rss><rss/>)",
        // Entity expansion must not blow up memory or time.
        R"(<?xml version="1.0"?>
<!DOCTYPE rss [
 <!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
 <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
 <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
 <!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
 <!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
]>
<rss version="2.0"><channel><item><title>&e;</title></item></channel></rss>)",
    };
    for (const QByteArray &body : bodies) {
        try {
            UpdateFeed::parse(body);
            // A successful parse is a failure here, reported with the first 60 bytes of the
            // offending body.
            ADD_FAILURE() << "accepted: " << body.left(60).toStdString();
        } catch (const DesktopError &error) {
            // Only DesktopError is caught, so any other exception type escapes and errors the
            // test.
            EXPECT_EQ(error.kind(), DesktopError::Kind::invalidResponse);
        }
    }
}

TEST(UpdateFeed, AnEmptyChannelHasNoItems) {
    // A channel with no item elements parses to an empty list, unlike the malformed bodies above,
    // which throw.
    EXPECT_TRUE(UpdateFeed::parse(appcast({})).items.isEmpty());
}

} // namespace update_feed_test
} // namespace kestrevale
