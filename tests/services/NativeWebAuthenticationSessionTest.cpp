#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/DesktopError.h"
#include "services/auth/WebAuthenticationSessionError.h"
#include "support/AsyncTestHelpers.h"
#include "support/EnvironmentOverride.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrevale;

namespace native_web_authentication_session_test {

using Code = WebAuthenticationSessionError::Code;
using kestrevale::testing::EnvironmentOverride;

const QUrl signInURL(QStringLiteral(
    "https://project.supabase.co/auth/v1/authorize?provider=google&code_challenge=abc"));

struct SessionHarness {
    QList<QUrl> opened;
    bool openerWorks = true;
    NativeWebAuthenticationSession session{[this](const QUrl &url) {
                                               opened.append(url);
                                               return openerWorks;
                                           },
                                           std::chrono::seconds(30)};
};

std::optional<Code> sessionErrorCode(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const WebAuthenticationSessionError &failure) {
        return failure.code();
    } catch (...) {
        return std::nullopt;
    }
}

TEST(NativeWebAuthenticationSession, OpensTheUrlAndCompletesWithTheFirstCallbackOfItsScheme) {
    SessionHarness harness;
    QSignalSpy waiting(&harness.session, &NativeWebAuthenticationSession::waitingChanged);
    auto outcome = startTask(harness.session.start(signInURL, QStringLiteral("kestrevale")));

    ASSERT_EQ(harness.opened, QList<QUrl>{signInURL});
    EXPECT_TRUE(harness.session.isWaiting());
    // Links of other schemes are left for whoever else handles URLs.
    EXPECT_FALSE(
        harness.session.deliverCallback(QStringLiteral("otherapp://auth/callback?code=1")));
    EXPECT_FALSE(harness.session.deliverCallback(QStringLiteral("not a url")));
    EXPECT_FALSE(outcome->finished);

    // Schemes compare without letter case; the callback comes back as the raw text it was.
    const QString callback = QStringLiteral("KestreVale://Auth/callback?code=AbC");
    EXPECT_TRUE(harness.session.deliverCallback(callback));
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    EXPECT_EQ(outcome->value, callback);
    EXPECT_FALSE(harness.session.isWaiting());
    EXPECT_FALSE(
        harness.session.deliverCallback(QStringLiteral("kestrevale://auth/callback?code=2")));
    ASSERT_EQ(waiting.count(), 2);
    EXPECT_TRUE(waiting.at(0).at(0).toBool());
    EXPECT_FALSE(waiting.at(1).at(0).toBool());
}

TEST(NativeWebAuthenticationSession, FlowsSideBySideEachTakeTheirOwnCallback) {
    SessionHarness harness;
    auto first = startTask(harness.session.start(signInURL, QStringLiteral("kestrevale")));
    auto second = startTask(harness.session.start(signInURL, QStringLiteral("kestrevale")));
    auto other = startTask(harness.session.start(signInURL, QStringLiteral("otherapp")));

    EXPECT_TRUE(harness.session.deliverCallback(QStringLiteral("otherapp://done")));
    EXPECT_TRUE(harness.session.deliverCallback(QStringLiteral("kestrevale://one")));
    EXPECT_TRUE(harness.session.deliverCallback(QStringLiteral("kestrevale://two")));
    ASSERT_TRUE(waitUntil([&] { return first->finished && second->finished && other->finished; }));
    EXPECT_EQ(first->value, QStringLiteral("kestrevale://one"));
    EXPECT_EQ(second->value, QStringLiteral("kestrevale://two"));
    EXPECT_EQ(other->value, QStringLiteral("otherapp://done"));
}

TEST(NativeWebAuthenticationSession, CancelEndsTheFlowWithTheCancellationError) {
    SessionHarness harness;
    auto outcome = startTask(harness.session.start(signInURL, QStringLiteral("kestrevale")));
    harness.session.cancel();
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }));
    EXPECT_EQ(sessionErrorCode(outcome->error), Code::canceledLogin);
    EXPECT_EQ(NativeWebAuthenticationSession::userFacingMessage(
                  outcome->error, QStringLiteral("Sign-in cancelled.")),
              QStringLiteral("Sign-in cancelled."));
    // A callback after the end goes elsewhere.
    EXPECT_FALSE(harness.session.deliverCallback(QStringLiteral("kestrevale://auth/callback")));
}

TEST(NativeWebAuthenticationSession, GivesUpAfterItsTimeLimit) {
    QList<QUrl> opened;
    NativeWebAuthenticationSession session(
        [&](const QUrl &url) {
            opened.append(url);
            return true;
        },
        std::chrono::milliseconds(30));
    auto outcome = runTask(session.start(signInURL, QStringLiteral("kestrevale")));
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(sessionErrorCode(outcome->error), Code::timedOut);
    // Not a cancellation: the caller's cancel text does not cover it.
    EXPECT_EQ(NativeWebAuthenticationSession::userFacingMessage(
                  outcome->error, QStringLiteral("Sign-in cancelled.")),
              QStringLiteral("The browser did not return to Kestrevale in time."));
    EXPECT_FALSE(session.isWaiting());
}

TEST(NativeWebAuthenticationSession, FailsWhenNothingCanOpenTheUrl) {
    SessionHarness harness;
    harness.openerWorks = false;
    auto outcome = runTask(harness.session.start(signInURL, QStringLiteral("kestrevale")));
    ASSERT_TRUE(outcome->finished);
    const auto error = outcome->errorAs<DesktopError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), DesktopError::Kind::requestFailed);
    EXPECT_EQ(error->errorDescription(),
              QStringLiteral("Unable to start the secure authentication session."));
    EXPECT_FALSE(harness.session.isWaiting());
    EXPECT_EQ(NativeWebAuthenticationSession::userFacingMessage(
                  outcome->error, QStringLiteral("Sign-in cancelled.")),
              QStringLiteral("Unable to start the secure authentication session."));
}

TEST(NativeWebAuthenticationSession, CallbackDeliveredWhileOpeningStillCompletes) {
    NativeWebAuthenticationSession *session = nullptr;
    NativeWebAuthenticationSession instant(
        [&](const QUrl &) {
            return session->deliverCallback(QStringLiteral("kestrevale://auth/callback?code=x"));
        },
        std::chrono::seconds(30));
    session = &instant;
    auto outcome = runTask(instant.start(signInURL, QStringLiteral("kestrevale")));
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(outcome->value, QStringLiteral("kestrevale://auth/callback?code=x"));
}

std::string traceOfOneSignIn(std::optional<QByteArray> verbose) {
    const EnvironmentOverride environment("KESTREVALE_VERBOSE_AUTH", std::move(verbose));
    ::testing::internal::CaptureStdout();
    SessionHarness harness;
    auto outcome = startTask(harness.session.start(
        QUrl(QStringLiteral("https://user:secret@project.supabase.co/auth/v1/"
                            "authorize?provider=google&code_challenge=CHALLENGE#frag")),
        QStringLiteral("kestrevale")));
    harness.session.deliverCallback(
        QStringLiteral("kestrevale://auth/callback?code=SECRETCODE#access_token=TOKEN"));
    waitUntil([&] { return outcome->finished; });
    auto cancelled = startTask(harness.session.start(signInURL, QStringLiteral("kestrevale")));
    harness.session.cancel();
    waitUntil([&] { return cancelled->finished; });
    return ::testing::internal::GetCapturedStdout();
}

TEST(NativeWebAuthenticationSession, VerboseTraceShowsEveryStepWithoutSecrets) {
    const std::string trace = traceOfOneSignIn(QByteArray("1"));
    EXPECT_EQ(trace, "[native-auth] Starting ASWebAuthenticationSession for "
                     "https://project.supabase.co/auth/v1/authorize\n"
                     "[native-auth] ASWebAuthenticationSession started.\n"
                     "[native-auth] ASWebAuthenticationSession received callback URL: "
                     "kestrevale://auth/callback\n"
                     "[native-auth] Starting ASWebAuthenticationSession for "
                     "https://project.supabase.co/auth/v1/authorize\n"
                     "[native-auth] ASWebAuthenticationSession started.\n"
                     "[native-auth] ASWebAuthenticationSession completed with error: "
                     "The sign-in was cancelled.\n");
    for (const char *secret : {"SECRETCODE", "TOKEN", "CHALLENGE", "secret", "frag"})
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
}

TEST(NativeWebAuthenticationSession, VerboseTraceNeedsExactlyOne) {
    for (const char *value : {"true", "01", " 1", "1 ", "yes", ""}) {
        EXPECT_EQ(traceOfOneSignIn(QByteArray(value)), "") << '"' << value << '"';
    }
    EXPECT_EQ(traceOfOneSignIn(std::nullopt), "");
}

TEST(NativeWebAuthenticationSession, UserFacingMessageOfOtherFailuresIsTheirDescription) {
    EXPECT_EQ(NativeWebAuthenticationSession::userFacingMessage(
                  DesktopError::invalidResponse(), QStringLiteral("Sign-in cancelled.")),
              QStringLiteral("The server returned an unexpected response."));
    EXPECT_EQ(NativeWebAuthenticationSession::userFacingMessage(
                  DesktopError::requestFailed(QStringLiteral("Mailbox is gone")),
                  QStringLiteral("Mailbox connection cancelled.")),
              QStringLiteral("Mailbox is gone"));
    EXPECT_EQ(NativeWebAuthenticationSession::userFacingMessage(
                  WebAuthenticationSessionError(Code::canceledLogin),
                  QStringLiteral("Mailbox connection cancelled.")),
              QStringLiteral("Mailbox connection cancelled."));
}

} // namespace native_web_authentication_session_test
