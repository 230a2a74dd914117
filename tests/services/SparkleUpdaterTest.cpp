/*
 * Tests the update bridge in two parts: plain checks that need no network, then checks against a
 * local fake HTTP server. The plain checks cover whether a controller exists for a given bundle
 * key value, how the appcast URL is resolved against the control-plane base, and the
 * running-version fallback. Small helpers build an environment holding only a base URL, a
 * BundleInfo from optional key and version values, and an RSS feed with a fixed 1.0 item plus one
 * item of a chosen version. UpdateCheckTest starts the server in SetUp and points every updater at
 * its root. Each test registers the feed reply before it triggers a check, then reads the
 * controller's signals or the task outcome.
 */
#include "services/updater/SparkleUpdater.h"
#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeHttpServer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestrevale {
namespace sparkle_updater_test {

// The path every feed request reaches on the fake server; tests register replies here and compare
// the received request path with it.
const QString feedRoute = QStringLiteral("/api/desktop/native/appcast.xml");

DesktopEnvironment environmentWithBase(const QString &base) {
    DesktopEnvironment environment;
    environment.controlPlaneURL = QUrl(base);
    return environment;
}

// An undefined value leaves its key out entirely, which is not the same as inserting null; the
// "missing" and "null" cases below rely on that difference.
BundleInfo bundleWithKey(const QJsonValue &key, const QJsonValue &version = QJsonValue()) {
    QJsonObject values;
    if (!key.isUndefined())
        values.insert(QString::fromLatin1(BundleInfo::updatePublicKeyKey), key);
    if (!version.isUndefined())
        values.insert(QString::fromLatin1(BundleInfo::shortVersionKey), version);
    return BundleInfo(values);
}

// The 1.0 item has no enclosure; the chosen version's item carries the download enclosure with a
// fixed signature attribute and a length of 10.
QByteArray feedWith(const QByteArray &version,
                    const QByteArray &download = "https://cdn.example/k.zip") {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
  <item><title>Kestrevale 1.0</title><link>https://kestrevale.app/releases/1.0</link>
    <sparkle:shortVersionString>1.0</sparkle:shortVersionString></item>
  <item><title>Kestrevale )" +
           version + R"(</title><link>https://kestrevale.app/releases/)" + version +
           R"(</link>
    <sparkle:shortVersionString>)" +
           version + R"(</sparkle:shortVersionString>
    <enclosure url=")" +
           download + R"(" sparkle:edSignature="c2ln" length="10"/></item>
</channel></rss>)";
}

// Only a JSON string enables the updater, even whitespace-only text, while absence, an empty
// string, a number or null give no controller.
TEST(SparkleUpdater, HasAnUpdaterOnlyWhenTheBuildCarriesTheFeedKeyAsText) {
    struct Case {
        const char *name;
        QJsonValue key;
        bool expected;
    };
    const Case cases[] = {
        {"missing", QJsonValue(QJsonValue::Undefined), false},
        {"empty", QString(), false},
        {"a number", 42, false},
        {"null", QJsonValue(), false},
        {"spaces", QStringLiteral("   "), true},
        {"a key", QStringLiteral("pfIShU4dEXqPd5ObYNfDBiQWcXozk7estwzTnF9BamQ="), true},
    };
    for (const Case &testCase : cases) {
        const SparkleUpdater updater(DesktopEnvironment{}, bundleWithKey(testCase.key));
        // A null controller is how the updater shows that no update check can run for this build.
        EXPECT_EQ(updater.controller() != nullptr, testCase.expected) << testCase.name;
    }
}

// Shows relative URL resolution of the feed path against the base: a trailing slash keeps the last
// segment, so ".../console/" becomes ".../console/api/...", while ".../console" drops it, and the
// base's query and fragment are discarded.
TEST(SparkleUpdater, FeedURLLivesUnderTheControlPlaneBase) {
    struct Case {
        const char *base;
        const char *expected;
    };
    const Case cases[] = {
        {"http://localhost:3000", "http://localhost:3000/api/desktop/native/appcast.xml"},
        {"https://cp.example/console/",
         "https://cp.example/console/api/desktop/native/appcast.xml"},
        {"https://cp.example/console", "https://cp.example/api/desktop/native/appcast.xml"},
        {"https://cp.example/a/b?x=1#top", "https://cp.example/a/api/desktop/native/appcast.xml"},
    };
    for (const Case &testCase : cases) {
        const SparkleUpdater updater(environmentWithBase(QString::fromLatin1(testCase.base)),
                                     bundleWithKey(QStringLiteral("k")));
        EXPECT_EQ(updater.feedURLString(), QString::fromLatin1(testCase.expected)) << testCase.base;
    }
    // Even with an empty environment and bundle, a feed URL is produced on localhost port 3000.
    EXPECT_EQ(SparkleUpdater(DesktopEnvironment{}, BundleInfo()).feedURLString(),
              QStringLiteral("http://localhost:3000/api/desktop/native/appcast.xml"));
}

// The bundle's short version is used only when it is a string; absent or numeric values both give
// "0.0.0".
TEST(SparkleUpdater, RunningVersionFallsBackToZero) {
    EXPECT_EQ(SparkleUpdater::appVersion(bundleWithKey(QJsonValue::Undefined, "2.4.1")),
              QStringLiteral("2.4.1"));
    EXPECT_EQ(SparkleUpdater::appVersion(BundleInfo()), QStringLiteral("0.0.0"));
    EXPECT_EQ(SparkleUpdater::appVersion(bundleWithKey(QJsonValue::Undefined, 2)),
              QStringLiteral("0.0.0"));
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // Every updater takes its base from server.url, so listening must succeed before any test body
    // runs.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // The bundle always carries key "k", so controller() is non-null and tests may call it without
    // checking.
    std::unique_ptr<SparkleUpdater> updater(const QString &runningVersion) {
        return std::make_unique<SparkleUpdater>(environmentWithBase(server.url("/").toString()),
                                                bundleWithKey(QStringLiteral("k"), runningVersion));
    }

    FakeHttpServer server;
};

TEST_F(UpdateCheckTest, OffersTheNewestReleasesPageAndDownloadsNothing) {
    server.on(
        "GET", feedRoute,
        FakeHttpReply::status(200, feedWith("1.10", server.url("/Kestrevale-1.10.zip").toEncoded()),
                              "application/rss+xml"));
    // Running 1.9 against a feed offering 1.10 shows versions compare component by component as
    // numbers: 10 beats 9, though as text "1.10" sorts before "1.9".
    const auto bridge = updater(QStringLiteral("1.9"));
    ASSERT_TRUE(bridge->controller());
    QSignalSpy found(bridge->controller(), &UpdaterController::updateFound);
    bridge->controller()->checkForUpdates();
    ASSERT_TRUE(waitForSignal(found));
    const auto release = found.first().first().value<UpdateFeedItem>();
    EXPECT_EQ(release.version, QStringLiteral("1.10"));
    // The offered page comes from the item's link element, not from the enclosure URL.
    EXPECT_EQ(release.pageURL, QUrl(QStringLiteral("https://kestrevale.app/releases/1.10")));

    // Spinning the event loop gives any download the check might start time to reach the server; a
    // single request, the feed fetch, shows the enclosure on this same server was never fetched.
    spinFor(std::chrono::milliseconds(30));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().path, feedRoute);
    EXPECT_FALSE(server.lastRequest().hasHeader("authorization"));
}

TEST_F(UpdateCheckTest, ReportsUpToDateWhenNothingIsNewer) {
    // "1.10" is equal, "1.10.0" is equal once the trailing zero is ignored, and "2.0" is newer
    // than the feed; each must end in noUpdateFound.
    for (const char *running : {"1.10", "1.10.0", "2.0"}) {
        server.on("GET", feedRoute, FakeHttpReply::status(200, feedWith("1.10")));
        const auto bridge = updater(QString::fromLatin1(running));
        QSignalSpy upToDate(bridge->controller(), &UpdaterController::noUpdateFound);
        bridge->controller()->checkForUpdates();
        EXPECT_TRUE(waitForSignal(upToDate)) << running;
    }
}

// A non-success body that reads as text becomes the message, an unreadable body gives the generic
// text, and a 200 reply that is not a feed gives invalidResponse.
TEST_F(UpdateCheckTest, FailuresOfTheFeedAreReportedNotOffered) {
    struct Case {
        const char *name;
        FakeHttpReply reply;
        QString message;
    };
    const Case cases[] = {
        {"not found", FakeHttpReply::status(404, "No feed"), QStringLiteral("No feed")},
        {"server error without text", FakeHttpReply::status(503, "\xff\xfe"),
         QStringLiteral("Unable to check for updates.")},
        {"not a feed", FakeHttpReply::json(200, QByteArray(R"({"version":"9.9"})")),
         DesktopError::invalidResponse().errorDescription()},
    };
    for (const Case &testCase : cases) {
        server.on("GET", feedRoute, testCase.reply);
        const auto bridge = updater(QStringLiteral("1.0"));
        QSignalSpy failed(bridge->controller(), &UpdaterController::updateCheckFailed);
        QSignalSpy found(bridge->controller(), &UpdaterController::updateFound);
        bridge->controller()->checkForUpdates();
        ASSERT_TRUE(waitForSignal(failed)) << testCase.name;
        EXPECT_EQ(failed.first().first().toString(), testCase.message) << testCase.name;
        // A failed check must never also announce an update.
        EXPECT_TRUE(found.isEmpty());
    }
}

// A connection closed without a reply surfaces as a NetworkTransportError from findUpdate, not as
// a DesktopError.
TEST_F(UpdateCheckTest, ADroppedConnectionFailsWithTheNetworkError) {
    server.on("GET", feedRoute, FakeHttpReply::dropConnection());
    const auto bridge = updater(QStringLiteral("1.0"));
    const auto outcome = runTask(bridge->controller()->findUpdate());
    ASSERT_TRUE(outcome->finished);
    EXPECT_TRUE(outcome->errorAs<NetworkTransportError>());
}

// The controller takes a feed-URL provider and a version provider; a provider that yields no URL
// makes findUpdate fail with invalidResponse before any request is made.
TEST_F(UpdateCheckTest, WithoutAFeedURLTheCheckFailsBeforeSendingAnything) {
    QNetworkAccessManager network;
    UpdaterController controller([] { return std::optional<QString>(); },
                                 [] { return QStringLiteral("1.0"); }, network);
    const auto outcome = runTask(controller.findUpdate());
    const auto error = outcome->errorAs<DesktopError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), DesktopError::Kind::invalidResponse);
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace sparkle_updater_test
} // namespace kestrevale
