/*
 * Checks DesktopError's texts and equality, and describe(), which turns any std::exception into
 * the line shown to the user. That line is a DesktopError's message, fixed words for the common
 * network failures, a decoding error that names its key, or plain text with direction-changing and
 * control characters removed.
 */
#include "services/DesktopError.h"

#include "model/DisplayFormatting.h"
#include "model/Json.h"
#include "services/NetworkTransportError.h"

#include <gtest/gtest.h>

using namespace kestrevale;

namespace desktop_error_test {

TEST(DesktopErrorTest, DescriptionsAreTheMessagesOrTheFixedTexts) {
    struct Case {
        DesktopError error;
        QString description;
    };
    // The two kinds that carry a message keep its text unchanged, including whitespace and empty
    // text; the other kinds have fixed texts.
    const Case cases[] = {
        {DesktopError::missingConfiguration("Supabase is not configured."),
         "Supabase is not configured."},
        {DesktopError::requestFailed(" {\"error\":\"nope\"}\n"), " {\"error\":\"nope\"}\n"},
        {DesktopError::requestFailed(QString()), QString()},
        {DesktopError::requestFailed("Grüße"), "Grüße"},
        {DesktopError::invalidResponse(), "The server returned an unexpected response."},
        {DesktopError::noSession(), "You need to sign in again."},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.description.toStdString());
        EXPECT_EQ(testCase.error.errorDescription(), testCase.description);
        EXPECT_EQ(QString::fromUtf8(testCase.error.what()), testCase.description);
        // describe() equals plainName of the description only for non-blank text; blank messages
        // fall back to "Request failed.", which is checked below.
        if (!testCase.description.trimmed().isEmpty()) {
            EXPECT_EQ(describe(testCase.error), plainName(testCase.description));
        }
    }
    // The status line is never left blank by a failure.
    EXPECT_EQ(describe(DesktopError::requestFailed(QString())), "Request failed.");
    EXPECT_EQ(describe(DesktopError::requestFailed(" \n")), "Request failed.");
}

// Equality compares kind and message: the same text under two kinds differs, and so does an empty
// requestFailed from invalidResponse.
TEST(DesktopErrorTest, CasesCompareByKindAndMessage) {
    EXPECT_EQ(DesktopError::requestFailed("a"), DesktopError::requestFailed("a"));
    EXPECT_NE(DesktopError::requestFailed("a"), DesktopError::missingConfiguration("a"));
    EXPECT_NE(DesktopError::requestFailed(""), DesktopError::invalidResponse());
    EXPECT_EQ(DesktopError::noSession().kind(), DesktopError::Kind::noSession);
}

TEST(DesktopErrorTest, DescribesEveryFailureAServiceCanThrow) {
    // Runs `thrower` and returns describe() of what it threw, or "nothing thrown" if it returned
    // normally.
    const auto described = [](auto &&thrower) {
        try {
            thrower();
        } catch (const std::exception &error) {
            return describe(error);
        }
        return QStringLiteral("nothing thrown");
    };

    EXPECT_EQ(described([] { throw DesktopError::invalidResponse(); }),
              "The server returned an unexpected response.");
    // The network's usual failures in a user's words; the rarer ones as Qt words them.
    const std::pair<NetworkTransportError, QString> transport[] = {
        {{QNetworkReply::RemoteHostClosedError, "Connection closed"},
         "The network connection was lost."},
        {{QNetworkReply::TimeoutError, "Socket operation timed out"}, "The request timed out."},
        {{QNetworkReply::ConnectionRefusedError, "Connection refused"},
         "Could not connect to the server."},
        {{QNetworkReply::HostNotFoundError, "Host mail.invalid not found"},
         "A server with the specified hostname could not be found."},
        {{QNetworkReply::ProtocolFailure, "Protocol failure"}, "Protocol failure"},
    };
    for (const auto &[error, text] : transport)
        EXPECT_EQ(described([&] { throw error; }), text);
    // Decoding an empty byte array throws, and the description of that error is not empty.
    EXPECT_EQ(described([] { decodeJson<QJsonObject>(QByteArray()); }).isEmpty(), false);
    const QString decoding =
        described([] { JsonObjectReader(QJsonObject{}, QString()).required<QString>("threadId"); });
    EXPECT_TRUE(decoding.contains("threadId")) << decoding.toStdString();
    EXPECT_EQ(described([] { throw std::runtime_error("plain"); }), "plain");
}

TEST(DesktopErrorTest, AServersTextIsDescribedAsOnePlainRun) {
    // What a server wrote cannot turn the status line's text around or hide part of it.
    const QString reversing = QStringLiteral("Error \u202Eenod txt.exe");
    const QString plain = QStringLiteral("Error enod txt.exe");
    const auto described = [](auto &&thrower) {
        try {
            thrower();
        } catch (const std::exception &error) {
            return describe(error);
        }
        return QStringLiteral("nothing thrown");
    };
    const struct {
        const char *name;
        QString text;
    } rows[] = {
        {"a request's failure", described([&] { throw DesktopError::requestFailed(reversing); })},
        {"a settings failure",
         described([&] { throw DesktopError::missingConfiguration(reversing); })},
        {"any other failure's words",
         described([&] { throw std::runtime_error(reversing.toStdString()); })},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text, plain);
    }
    // Each bidi embedding or isolate mark and the bell are removed, and the tab and newline become
    // spaces, so the letters a to h collapse to "abcdef g h".
    EXPECT_EQ(described([] {
                  throw DesktopError::requestFailed(
                      QStringLiteral("a\u202Ab\u202Cc\u2067d\u2069e\u0007f\tg\nh"));
              }),
              QStringLiteral("abcdef g h"));
}

} // namespace desktop_error_test
