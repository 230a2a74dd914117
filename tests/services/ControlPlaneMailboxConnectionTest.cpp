/*
 * Tests the Google mailbox connection flow of ControlPlaneClient through a harness that builds the
 * client from a chosen control-plane URL and deep-link scheme. The harness records each URL the
 * web-authentication session would open instead of launching a browser. Each test starts the task,
 * then delivers or cancels a callback and waits for the task to finish. Checks cover the start
 * URL's query encoding, how callbacks map to a linked account id or an error, that foreign schemes
 * are ignored, that browser-flow errors pass through, and that a plain-http address of a non-local
 * host is refused before anything opens.
 */
#include "services/DesktopError.h"
#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/auth/WebAuthenticationSessionError.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "support/AsyncTestHelpers.h"

#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace kestrevale;

namespace control_plane_mailbox_connection_test {

// Only the access token varies between tests; the refresh token and user id are fixed because only
// the token reaches the start URL checked here.
SupabaseSession sessionWithToken(const QString &token) {
    return SupabaseSession{.accessToken = token,
                           .refreshToken = QStringLiteral("refresh"),
                           .user = SupabaseUser{.id = QStringLiteral("user")}};
}

// The control plane's page itself never loads: the test stands in for the browser, which sends
// the user back to the app with `callback` (or nothing).
struct ConnectionHarness {
    // The lambda builds the DesktopEnvironment inside the initializer list and captures the
    // constructor arguments by reference, which is fine because they live for the whole call.
    // `network` is declared before `client`, so it is already constructed when passed here.
    explicit ConnectionHarness(QString base = QStringLiteral("http://127.0.0.1:3000"),
                               QString scheme = QStringLiteral("kestrevale"))
        : client(
              [&] {
                  DesktopEnvironment environment;
                  environment.controlPlaneURL = QUrl(base);
                  environment.deepLinkScheme = scheme;
                  return environment;
              }(),
              network) {}

    // The returned outcome is shared with the running task; callers poll `finished` and then read
    // `value` or `error`.
    std::shared_ptr<TaskOutcome<std::optional<QString>>>
    connect(const QString &token = QStringLiteral("token")) {
        return startTask(client.connectGoogleMailbox(sessionWithToken(token), webAuthentication));
    }

    QList<QUrl> opened;
    QNetworkAccessManager network;
    // Returning true tells the session the browser was launched, so the flow waits for a callback
    // or cancel rather than failing; 30 s is its timeout.
    NativeWebAuthenticationSession webAuthentication{[this](const QUrl &url) {
                                                         opened.append(url);
                                                         return true;
                                                     },
                                                     std::chrono::seconds(30)};
    ControlPlaneClient client;
};

TEST(ControlPlaneMailboxConnection, StartUrlCarriesTheTokenAndTheReturnAddress) {
    ConnectionHarness harness(QStringLiteral("https://control.example/base/"),
                              QStringLiteral("kestrevale"));
    // The token holds '+', '&', '=' and '/'. The expected query shows the first three
    // percent-encoded, giving "a.b%2Bc%26d%3De/f", so the token cannot be split into extra
    // parameters.
    auto outcome = harness.connect(QStringLiteral("a.b+c&d=e/f"));
    ASSERT_EQ(harness.opened.size(), 1);
    const QUrl url = harness.opened.first();

    // The base path "/base/" is kept and the API path is appended after it rather than replacing
    // it.
    EXPECT_EQ(url.toString(QUrl::RemoveQuery),
              QStringLiteral("https://control.example/base/api/auth/provider/google/start"));
    EXPECT_EQ(url.query(QUrl::FullyEncoded),
              QStringLiteral("accessToken=a.b%2Bc%26d%3De/f"
                             "&returnTo=kestrevale://mail/account-connected"));
    // Decoding the query again proves the token round-trips exactly and that only two parameters
    // appear, in this order.
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0),
              std::make_pair(QStringLiteral("accessToken"), QStringLiteral("a.b+c&d=e/f")));
    EXPECT_EQ(items.at(1), std::make_pair(QStringLiteral("returnTo"),
                                          QStringLiteral("kestrevale://mail/account-connected")));
    // Cancelling lets the pending task finish before the harness and its session are destroyed.
    harness.webAuthentication.cancel();
    waitUntil([&] { return outcome->finished; });
}

TEST(ControlPlaneMailboxConnection, ReadsTheCallback) {
    // A null `failure` marks a success row, whose expected account id is `linkedAccount`;
    // otherwise `failure` is the expected error description.
    const struct {
        const char *callback;
        std::optional<QString> linkedAccount;
        const char *failure;
    } cases[] = {
        {"kestrevale://mail/account-connected?linkedAccountId=42", QStringLiteral("42"), nullptr},
        {"kestrevale://mail/account-connected", std::nullopt, nullptr},
        {"kestrevale://auth/callback?error=access_denied", std::nullopt, "access_denied"},
        {"kestrevale://auth/callback?code=abc", std::nullopt,
         "Mailbox connection callback was not recognized."},
        {"kestrevale://mail/elsewhere?linkedAccountId=42", std::nullopt,
         "Mailbox connection callback was not recognized."},
        // Schemes match without case for the browser flow; the link parser is exact.
        {"Kestrevale://mail/account-connected?linkedAccountId=42", std::nullopt,
         "Mailbox connection callback was not recognized."},
    };
    for (const auto &row : cases) {
        // A fresh harness per row gives each callback a new, still-waiting flow.
        ConnectionHarness harness;
        auto outcome = harness.connect();
        EXPECT_TRUE(harness.webAuthentication.deliverCallback(QString::fromUtf8(row.callback)));
        ASSERT_TRUE(waitUntil([&] { return outcome->finished; })) << row.callback;
        if (row.failure) {
            const auto error = outcome->errorAs<DesktopError>();
            ASSERT_TRUE(error.has_value()) << row.callback;
            EXPECT_EQ(error->kind(), DesktopError::Kind::requestFailed);
            EXPECT_EQ(error->errorDescription(), QString::fromUtf8(row.failure)) << row.callback;
        } else {
            // The value is optional<optional<QString>>: the outer one is set on success, and the
            // inner one is empty when the callback carries no linkedAccountId.
            ASSERT_TRUE(outcome->value.has_value()) << row.callback;
            EXPECT_EQ(*outcome->value, row.linkedAccount) << row.callback;
        }
    }
}

TEST(ControlPlaneMailboxConnection, ForeignSchemesDoNotEndTheFlow) {
    ConnectionHarness harness;
    auto outcome = harness.connect();
    // A false return means the session rejected the URL and the flow keeps waiting, so the later
    // callback with id "2" still completes it.
    EXPECT_FALSE(harness.webAuthentication.deliverCallback(
        QStringLiteral("otherapp://mail/account-connected?linkedAccountId=1")));
    EXPECT_FALSE(outcome->finished);
    EXPECT_TRUE(harness.webAuthentication.deliverCallback(
        QStringLiteral("kestrevale://mail/account-connected?linkedAccountId=2")));
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    EXPECT_EQ(outcome->value, std::optional<std::optional<QString>>(QStringLiteral("2")));
}

TEST(ControlPlaneMailboxConnection, BrowserFlowFailuresPassThroughUnchanged) {
    ConnectionHarness harness;
    auto outcome = harness.connect();
    // Cancelling yields a canceledLogin WebAuthenticationSessionError that is not wrapped in
    // DesktopError; userFacingMessage then returns the given fallback text.
    harness.webAuthentication.cancel();
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    const auto error = outcome->errorAs<WebAuthenticationSessionError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), WebAuthenticationSessionError::Code::canceledLogin);
    EXPECT_EQ(NativeWebAuthenticationSession::userFacingMessage(
                  outcome->error, QStringLiteral("Mailbox connection cancelled.")),
              QStringLiteral("Mailbox connection cancelled."));
}

TEST(ControlPlaneMailboxConnection, NeverPutsTheTokenIntoAPlainHttpAddressOfAnotherHost) {
    ConnectionHarness harness(QStringLiteral("http://control.example"));
    auto outcome = harness.connect();
    // The task finishes with no callback because it fails before opening any URL, and its message
    // names the refused host.
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    EXPECT_TRUE(harness.opened.isEmpty());
    const auto error = outcome->errorAs<DesktopError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), DesktopError::Kind::requestFailed);
    EXPECT_TRUE(error->message().contains(QStringLiteral("control.example")));
}

} // namespace control_plane_mailbox_connection_test
