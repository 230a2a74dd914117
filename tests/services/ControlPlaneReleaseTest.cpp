/*
 * Tests the control-plane client's release check: first the static version comparison, then
 * fetchLatestDesktopRelease against a FakeHttpServer. failureOf sorts each fetch into a Failure
 * kind (none, desktop, decoding, transport), so one table can cover replies that give a release,
 * give none, or throw. The later tests check which decoded fields survive, the GET sent below the
 * base URL, and that a redirect to another origin is followed.
 */
#include "ControlPlaneTestSupport.h"

#include "services/control_plane/ControlPlaneClient.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeHttpServer.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace std::chrono_literals;

namespace control_plane_release_test {

// Each dot-separated piece counts as a signed integer and a missing piece as zero. A piece that is
// not a plain ASCII integer, or that overflows, is dropped. The candidate is newer only when
// strictly greater. Example: "1.2.10" against "1.2.9" ties on 1 and 2, then 10 > 9, so it is
// newer; "1.2" against "1.2.-1" compares the missing 0 with -1, so it is newer too.
TEST(ControlPlaneVersionTest, ComparesDottedNumbersPositionByPosition) {
    struct Case {
        const char *candidate;
        const char *reference;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.10", "1.2.9", true},
        {"1.2.9", "1.2.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"1.2.0.1", "1.2", true},
        {"1.10", "1.9", true},
        {"2.0-beta", "1.9", true}, // "0-beta" is dropped: 2 against 1.9
        {"V2.0", "1.0", false},    // "V2" is dropped: 0 against 1.0
        {"", "0.0.0", false},
        {"abc", "0", false},
        {"0.0.1", "0.0.0", true},
        {"0.0.0", "0.0.0", false},
        {"0.-1", "0.0.0", false}, // signed comparison
        {"+2", "1", true},
        {"1..2", "1.1", true}, // a doubled dot adds no piece
        {".1.", "0.9", true},
        {"1.99999999999999999999.5", "1.4", true}, // too large: dropped, leaving 1.5
        {"9223372036854775807", "9223372036854775806", true},
        {"1. 2", "1.1", false}, // " 2" is no plain number
        {"1.٣", "1.2", false},  // only ASCII digits count
        {"1.2", "1.2.-1", true},
    };
    for (const Case &testCase : cases) {
        // Names the pair in any failure message, since every row runs inside one test.
        SCOPED_TRACE(std::string(testCase.candidate) + " vs " + testCase.reference);
        EXPECT_EQ(ControlPlaneClient::isVersion(QString::fromUtf8(testCase.candidate),
                                                QString::fromUtf8(testCase.reference)),
                  testCase.newer);
    }
}

class ControlPlaneReleaseTest : public ::testing::Test {
protected:
    // Listening can fail, and an ASSERT in SetUp stops the test before any client is built.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Builds a client for `base` that shares the fixture's network manager and takes its deadline
    // from scaledDeadline(2s).
    ControlPlaneClient clientFor(const QUrl &base) const {
        DesktopEnvironment environment;
        environment.controlPlaneURL = base;
        return ControlPlaneClient(environment, network, scaledDeadline(2s));
    }

    FakeHttpServer server;
    mutable QNetworkAccessManager network;
};

const char *const releasePath = "/api/desktop/native/releases/latest";

TEST_F(ControlPlaneReleaseTest, AnswersWithTheNewerReleaseOrNone) {
    // Exactly two bytes that do not form valid UTF-8, used as a 503 body.
    const QByteArray notUtf8("\xc3\x28", 2);
    using Kind = Failure::Kind;
    struct Case {
        const char *name;
        FakeHttpReply reply;
        const char *currentVersion;
        Kind kind;
        // Success: the expected version ("" for none). requestFailed: the message.
        // Decoding: the failing path.
        QString detail;
    };
    // Rows cover snake_case and camelCase keys, a 404 that means no release whatever its body, 5xx
    // replies whose text becomes the message, a missing required key, and a reply that is not HTTP
    // at all.
    const Case cases[] = {
        {"newer",
         FakeHttpReply::json(200, R"({"version":"1.10","currentVersion":"9.9","body":"Notes",
                                      "date":"2024-05-01","appcastURL":"https://x/appcast.xml"})"),
         "1.9", Kind::none, "1.10"},
        {"equal", FakeHttpReply::json(200, R"({"version":"1.9","currentVersion":"1.9"})"), "1.9",
         Kind::none, ""},
        {"older", FakeHttpReply::json(200, R"({"version":"1.8.9","current_version":"1"})"), "1.9",
         Kind::none, ""},
        {"first release after 0.0.0",
         FakeHttpReply::json(200, R"({"version":"0.0.1","current_version":"x"})"), "0.0.0",
         Kind::none, "0.0.1"},
        {"404 is no release, whatever its body", FakeHttpReply::json(404, R"({"version":"99"})"),
         "1.0", Kind::none, ""},
        {"503 empty", FakeHttpReply::status(503), "1.0", Kind::desktop, ""},
        {"503 not UTF-8", FakeHttpReply::status(503, notUtf8), "1.0", Kind::desktop,
         "Unable to check for updates."},
        {"500 text", FakeHttpReply::status(500, "maintenance"), "1.0", Kind::desktop,
         "maintenance"},
        {"missing currentVersion", FakeHttpReply::json(200, R"({"version":"2.0"})"), "1.0",
         Kind::decoding, "currentVersion"},
        {"not JSON", FakeHttpReply::status(200, "<rss/>"), "1.0", Kind::decoding, ""},
        {"not HTTP", FakeHttpReply::raw("\x16\x03\x01 TLS hello"), "1.0", Kind::transport, {}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each row gets a fresh server, so no route or connection from an earlier row reaches the
        // next one.
        FakeHttpServer rowServer;
        ASSERT_TRUE(rowServer.listen());
        rowServer.on("GET", releasePath, testCase.reply);
        // The outer optional is set only when the fetch returns; the inner one holds the release
        // or none.
        std::optional<std::optional<DesktopUpdateInfo>> result;
        const Failure failure = failureOf(
            clientFor(rowServer.url()).fetchLatestDesktopRelease(testCase.currentVersion), &result);

        // An ASSERT ends the whole test, not just this row; the streamed Failure prints its
        // description.
        ASSERT_EQ(failure.kind, testCase.kind) << failure;
        if (testCase.kind == Kind::none) {
            const std::optional<DesktopUpdateInfo> &release = *result;
            if (testCase.detail.isEmpty()) {
                EXPECT_FALSE(release.has_value());
            } else {
                ASSERT_TRUE(release.has_value());
                EXPECT_EQ(release->version, testCase.detail);
                // In the "newer" row the body says "9.9", but the release carries "1.9", the
                // version passed in.
                EXPECT_EQ(release->currentVersion, testCase.currentVersion);
            }
        } else if (testCase.kind == Kind::desktop) {
            // "503 empty" expects requestFailed with an empty message, while "503 not UTF-8"
            // expects a fixed text.
            EXPECT_EQ(failure.desktop, DesktopError::requestFailed(testCase.detail));
        } else if (testCase.kind == Kind::decoding) {
            EXPECT_EQ(failure.decodingPath, testCase.detail);
        }
    }
}

TEST_F(ControlPlaneReleaseTest, KeepsTheRestOfTheRecordAsSent) {
    server.on("GET", releasePath,
              FakeHttpReply::json(200, R"({"version":"2.0","current_version":"1.0",
                                          "appcast_url":"https://x/snake.xml","body":"Notes"})"));
    // awaitTask throws on failure, so reaching the next line means the fetch returned.
    const auto release = awaitTask(clientFor(server.url()).fetchLatestDesktopRelease("1.5"));
    ASSERT_TRUE(release.has_value());
    // appcastURL and date keep their defaults; only these three fields are set.
    const DesktopUpdateInfo expected{.body = "Notes", .currentVersion = "1.5", .version = "2.0"};
    // "appcast_url" becomes "appcastUrl", which is not the key "appcastURL".
    EXPECT_EQ(*release, expected);
}

TEST_F(ControlPlaneReleaseTest, SendsAPlainGetBelowTheBasePath) {
    server.on("GET", "/desk/api/desktop/native/releases/latest",
              FakeHttpReply::json(200, R"({"version":"1.0","currentVersion":"1.0"})"));
    // The base URL's query is dropped and the release path is appended below "/desk/".
    awaitTask(clientFor(server.url("/desk/?channel=beta")).fetchLatestDesktopRelease("1.0"));

    ASSERT_EQ(server.requestCount(), 1);
    const FakeHttpRequest sent = server.lastRequest();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/desk/api/desktop/native/releases/latest");
    // The GET is unauthenticated, and with no body it sends no content type.
    EXPECT_FALSE(sent.hasHeader("Authorization"));
    EXPECT_FALSE(sent.hasHeader("Content-Type"));
}

TEST_F(ControlPlaneReleaseTest, FollowsTheFeedToAnotherOrigin) {
    // The feed may move; without a token there is nothing to protect from the new origin.
    QUrl target = server.url(releasePath);
    // The same server under another host name, so the 302 points to a different origin.
    target.setHost("localhost");
    server.on("GET", "/old",
              FakeHttpReply::status(302)
                  .withHeader("Location", target.toEncoded())
                  .withHeader("Connection", "close"));
    server.on("GET", releasePath,
              FakeHttpReply::json(200, R"({"version":"3.0","currentVersion":"1.0"})"));
    DesktopEnvironment environment;
    environment.controlPlaneURL = server.url("/old/");
    // Built without a deadline argument, unlike clientFor.
    const ControlPlaneClient client(environment, network);
    const Failure failure = failureOf(client.fetchLatestDesktopRelease("1.0"));
    EXPECT_EQ(failure.kind, Failure::Kind::none) << failure;
}

} // namespace control_plane_release_test
