/*
 * Tests how the desktop app model starts up, signs in and out, reacts to auth and mailbox deep
 * links, and connects mailboxes. Each case runs against an AppModelHarness whose fake auth server,
 * data gateway, realtime server and browser count what the model asked of them. The harness is
 * seeded first, the model is then built with makeModel (optionally with an environment), and
 * bootstrap is awaited before sign-in or links are driven. Results come through awaitTask or are
 * polled with waitUntil, and spinFor gives background work a fixed time to prove that nothing
 * happens. The SignedInModel fixture provides the fully signed-in, subscribed state that later
 * cases start from.
 */
#include "app_model/AppModelHarness.h"

#include "model/DisplayFormatting.h"
#include "model/SampleMailboxData.h"
#include "support/BackendRowFixtures.h"

#include <QJsonObject>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_session_test {

// Builds an environment holding only this one variable, so a model made from it sees no other
// keys. The key is read as Latin-1.
QProcessEnvironment environmentWith(const char *key, const QString &value) {
    QProcessEnvironment environment;
    environment.insert(QLatin1String(key), value);
    return environment;
}

// The model counts as subscribed only when the realtime fake has joined both the mailbox topic and
// the drafts topic; joining one of them is not enough.
bool isSubscribed(const AppModelHarness &harness) {
    return harness.realtime.isJoined(harness.mailboxTopic()) &&
           harness.realtime.isJoined(harness.draftsTopic());
}

// A live model that signed in through the browser and loaded the seeded mailbox.
class SignedInModel : public ::testing::Test {
protected:
    // The order matters. The mailbox is seeded before the model exists so the post-sign-in load
    // finds rows, and bootstrap resolves auth before signIn. The subscription wait comes last
    // because joining the channels follows the session. The ASSERTs stop the test body from
    // running on a half-signed-in model.
    void SetUp() override {
        harness.seedMailbox();
        DesktopAppModel &model = harness.makeModel();
        awaitTask(model.bootstrap());
        model.signIn();
        ASSERT_TRUE(waitUntil([&] { return !model.isSigningIn(); }));
        ASSERT_TRUE(model.session());
        ASSERT_TRUE(waitUntil([&] { return isSubscribed(harness); }));
    }

    // Valid only after SetUp has called makeModel, and only until the harness destroys the model.
    DesktopAppModel &model() { return *harness.model; }

    // Owns the fakes and the model; gtest builds a fresh fixture, and so a fresh harness, for
    // every test.
    AppModelHarness harness;
};

TEST(DesktopAppModelSession, ALiveStartWithAStoredSessionLoadsTheMailboxAndSubscribes) {
    AppModelHarness harness;
    harness.seedMailbox();
    // Bootstrap restores this session, and its user id is compared below to show that it was
    // restored rather than newly signed in.
    const SupabaseSession stored = harness.storeSession();
    DesktopAppModel &model = harness.makeModel();

    awaitTask(model.bootstrap());

    EXPECT_TRUE(model.authResolved());
    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.session()->user.id, stored.user.id);
    EXPECT_FALSE(model.requiresAuthentication());
    // These counts (one account, two threads, one draft, two labels, messages under t1) are what
    // the seeded mailbox yields once loaded.
    EXPECT_EQ(model.accounts().size(), 1);
    EXPECT_EQ(model.threads().size(), 2);
    EXPECT_EQ(model.drafts().size(), 1);
    EXPECT_TRUE(model.messagesByThread().contains(QStringLiteral("t1")));
    // ASSERT rather than EXPECT, so a short list stops the test before the index below reads past
    // its end.
    ASSERT_EQ(model.mailboxLabels().size(), 2);
    EXPECT_EQ(model.mailboxLabels()[0].name, QStringLiteral("archive"));
    EXPECT_FALSE(model.isLoadingMailbox());
    // A successful refresh keeps what the status line said before.
    EXPECT_EQ(model.statusMessage(), QStringLiteral("Desktop shell ready."));
    EXPECT_TRUE(model.realtimeSubscription());
    EXPECT_TRUE(isSubscribed(harness));
    // The auth-state task is the ongoing observation of session changes; bootstrap leaves it
    // running, and shutDown later cancels it.
    EXPECT_TRUE(model.authStateTask());
    EXPECT_EQ(model.mode(), DesktopMode::inbox);

    // Start-up runs once: a second call reads nothing.
    const int reads = harness.snapshotReads();
    // Snapshot reads are captured before the repeat call; an unchanged count shows the second
    // bootstrap did no loading.
    awaitTask(model.bootstrap());
    EXPECT_EQ(harness.snapshotReads(), reads);
}

TEST(DesktopAppModelSession, ALiveStartWithoutASessionWaitsForSignIn) {
    AppModelHarness harness;
    harness.seedMailbox();
    DesktopAppModel &model = harness.makeModel();

    awaitTask(model.bootstrap());

    EXPECT_TRUE(model.authResolved());
    EXPECT_FALSE(model.session());
    EXPECT_TRUE(model.requiresAuthentication());
    EXPECT_TRUE(model.threads().isEmpty());
    EXPECT_TRUE(model.mailboxLabels().isEmpty());
    // Zero snapshot and label reads show that the mailbox load waits on a session, not just that
    // it returned nothing.
    EXPECT_EQ(harness.snapshotReads(), 0);
    EXPECT_EQ(harness.labelReads(), 0);
    // The 20 ms spin gives any late realtime connection attempt time to reach the fake before it
    // is counted.
    spinFor(20ms);
    EXPECT_EQ(harness.realtime.acceptedConnectionCount(), 0);
}

TEST(DesktopAppModelSession, AFailedRestoreStillResolvesAuthentication) {
    AppModelHarness harness;
    // Issued already expired, so the restore has to renew it; the renewal fails.
    harness.auth.setAccessTokenLifetime(10);
    harness.storeSession();
    // The 500 reply applies only to the next token request, which is the renewal the restore
    // needs.
    harness.auth.failNextToken(FakeHttpReply::status(500, "upstream down"));
    DesktopAppModel &model = harness.makeModel();

    awaitTask(model.bootstrap());

    EXPECT_TRUE(model.authResolved());
    EXPECT_FALSE(model.session());
    // The status must move off the initial text and not be empty, but its exact wording is not
    // fixed here.
    EXPECT_NE(model.statusMessage(), QStringLiteral("Desktop shell ready."));
    EXPECT_FALSE(model.statusMessage().isEmpty());
    EXPECT_TRUE(model.threads().isEmpty());
}

TEST(DesktopAppModelSession, AForcedSignOutRemovesTheStoredSessionBeforeTheRestore) {
    AppModelHarness harness;
    harness.seedMailbox();
    harness.storeSession();
    DesktopAppModel &model =
        harness.makeModel(environmentWith(DesktopAppModel::forceSignedOutKey, QStringLiteral("1")));

    awaitTask(model.bootstrap());

    EXPECT_TRUE(model.authResolved());
    EXPECT_FALSE(model.session());
    EXPECT_EQ(harness.auth.logouts(), 1);
    EXPECT_EQ(harness.snapshotReads(), 0);
}

TEST(DesktopAppModelSession, DemoAndUITestStartsLoadTheirDataWithoutABackend) {
    {
        // Demo mode loads the demo sample data and needs no sign-in, so authentication is already
        // resolved after bootstrap.
        AppModelHarness harness(HarnessMode::demo);
        DesktopAppModel &model = harness.makeModel();
        awaitTask(model.bootstrap());
        EXPECT_TRUE(model.authResolved());
        EXPECT_FALSE(model.requiresAuthentication());
        EXPECT_EQ(
            model.statusMessage(),
            QStringLiteral("Running in demo mode. Configure Supabase to enable live sign-in."));
        EXPECT_EQ(model.threads(), demoMailboxData().threads);
        EXPECT_EQ(model.mailboxLabels(), demoMailboxData().mailboxLabels);
        // Without a backend the session observation ends at once.
        model.signIn();
        EXPECT_EQ(model.statusMessage(),
                  QStringLiteral(
                      "This build is missing the Supabase auth settings required for sign-in."));
        // signIn is already over when it returns, because no browser flow is started without the
        // auth settings.
        EXPECT_FALSE(model.isSigningIn());
    }
    {
        // Configured backend or not, a UI-test run never talks to it.
        AppModelHarness harness(HarnessMode::uiTest);
        harness.storeSession();
        // Clearing the recorded requests after storing the session makes the zero count below
        // cover only what the model itself sends.
        harness.auth.http().clearRequests();
        DesktopAppModel &model = harness.makeModel();
        awaitTask(model.bootstrap());
        EXPECT_TRUE(model.authResolved());
        EXPECT_FALSE(model.session());
        EXPECT_EQ(model.statusMessage(),
                  QStringLiteral("Running UI test scenario inbox_keyboard."));
        EXPECT_EQ(model.threads(), uiTestMailboxData().threads);
        // No auth-state task is started in UI-test mode, so nothing observes session changes.
        EXPECT_FALSE(model.authStateTask());
        // refreshMailbox and currentSession are both called so that the request count and
        // connection count below prove neither reached the backend.
        awaitTask(model.refreshMailbox());
        EXPECT_FALSE(awaitTask(model.currentSession()));
        spinFor(20ms);
        EXPECT_EQ(harness.auth.http().requestCount(), 0);
        EXPECT_EQ(harness.realtime.acceptedConnectionCount(), 0);
    }
}

TEST_F(SignedInModel, SignInCompletesThroughTheDeepLinkHandOff) {
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Signed in."));
    EXPECT_TRUE(model().authResolved());
    EXPECT_FALSE(model().requiresAuthentication());
    // The callback went to the waiting browser flow, not to a second exchange.
    EXPECT_EQ(harness.auth.pkceGrants(), 1);
    // One opened URL means the browser was opened once, for the sign-in page.
    EXPECT_EQ(harness.openedURLs.size(), 1);
    EXPECT_EQ(model().threads().size(), 2);
    EXPECT_EQ(model().mailboxLabels().size(), 2);
    EXPECT_TRUE(model().realtimeSubscription());
}

TEST(DesktopAppModelSession, CancelOrTheTimeLimitEndsAWaitingSignIn) {
    for (const bool cancel : {true, false}) {
        AppModelHarness harness;
        // The fake browser never returns a callback, so the sign-in stays waiting until cancel or
        // the time limit ends it.
        harness.browserCompletes = false;
        // The limit is what this case waits for; left long, cancel must end the wait.
        if (!cancel)
            harness.limitSignIn(50ms);
        // In the cancel case no limit is set, so only cancelSignIn can end the wait.
        DesktopAppModel &model = harness.makeModel();
        awaitTask(model.bootstrap());

        model.signIn();
        EXPECT_EQ(model.statusMessage(), QStringLiteral("Opening secure Google sign-in..."));
        if (cancel) {
            // cancelSignIn is called only once the web authentication is waiting, so it ends a
            // running flow instead of racing its start.
            ASSERT_TRUE(waitUntil([&] { return harness.webAuthentication->isWaiting(); }));
            // A second start while one waits does nothing.
            model.signIn();
            model.cancelSignIn();
        }

        ASSERT_TRUE(waitUntil([&] { return !model.isSigningIn(); }));
        // Both endings report the same status; streaming cancel names which loop case failed.
        EXPECT_EQ(model.statusMessage(), QStringLiteral("Sign-in cancelled.")) << cancel;
        EXPECT_FALSE(model.session());
        EXPECT_TRUE(model.authResolved());
        // Exactly one URL is opened in both cases, which also shows the second signIn call opened
        // nothing.
        EXPECT_EQ(harness.openedURLs.size(), 1);
    }
}

TEST_F(SignedInModel, SignOutResetsTheSessionStateAndKeepsTheRest) {
    model().setSelectedAccountID(QStringLiteral("acc-1"));
    model().setSearchQuery(QStringLiteral("invoice"));
    model().setOpenThreadID(QStringLiteral("t1"));
    model().setHiddenThreadIDs({QStringLiteral("t2")});
    model().setCommandPaletteOpen(true);
    const UndoState undo{.threadID = QStringLiteral("t1")};
    model().setUndoState(undo);

    // signOut clears the session data and every open surface, but leaves some user choices in
    // place.
    model().signOut();

    EXPECT_EQ(model().statusMessage(), QStringLiteral("Signed out."));
    EXPECT_FALSE(model().session());
    EXPECT_TRUE(model().authResolved());
    EXPECT_TRUE(model().requiresAuthentication());
    EXPECT_TRUE(model().threads().isEmpty());
    EXPECT_TRUE(model().accounts().isEmpty());
    EXPECT_TRUE(model().drafts().isEmpty());
    EXPECT_TRUE(model().messagesByThread().isEmpty());
    EXPECT_TRUE(model().mailboxLabels().isEmpty());
    EXPECT_TRUE(model().hiddenThreadIDs().isEmpty());
    EXPECT_FALSE(model().openThreadID());
    EXPECT_FALSE(model().commandPaletteOpen());
    EXPECT_EQ(model().mode(), DesktopMode::inbox);
    // Account selection, search query and undo state survive sign-out unchanged.
    EXPECT_EQ(model().selectedAccountID(), QStringLiteral("acc-1"));
    EXPECT_EQ(model().searchQuery(), QStringLiteral("invoice"));
    EXPECT_EQ(model().undoState(), undo);
    EXPECT_FALSE(model().realtimeSubscription());
    // Closing the realtime connection and logging out on the server happen asynchronously, so both
    // are polled instead of checked at once.
    ASSERT_TRUE(waitUntil([&] { return harness.realtime.openConnectionCount() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return harness.auth.logouts() == 1; }));

    // A notice sent now reaches nobody; a late session value does not sign back in.
    harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
    // 30 ms is enough for a broadcast on a still-open channel to reach the model, so unchanged
    // state means the channel is gone.
    spinFor(30ms);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Signed out."));
    EXPECT_FALSE(model().session());
    EXPECT_TRUE(model().threads().isEmpty());
}

TEST_F(SignedInModel, ARefreshInFlightDuringSignOutInstallsNothing) {
    // A 200 ms delay on gmail_threads keeps the refresh open long enough for signOut to land in
    // the middle of it.
    harness.gateway->delayTable(QStringLiteral("gmail_threads"), 200ms);
    // startTask runs the refresh without waiting for it, so the test can act while it is in
    // flight.
    const auto refresh = startTask(model().refreshMailbox());
    ASSERT_TRUE(waitUntil([&] { return model().isLoadingMailbox(); }));

    model().signOut();
    // The checks run only after the refresh has finished, which proves its late result was dropped
    // rather than still pending.
    ASSERT_TRUE(waitUntil([&] { return refresh->finished; }));

    EXPECT_TRUE(model().threads().isEmpty());
    EXPECT_TRUE(model().accounts().isEmpty());
    EXPECT_TRUE(model().mailboxLabels().isEmpty());
    EXPECT_FALSE(model().isLoadingMailbox());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Signed out."));
}

TEST_F(SignedInModel, SignInAfterSignOutObservesTheSessionAgain) {
    model().signOut();
    ASSERT_TRUE(waitUntil([&] { return harness.auth.logouts() == 1; }));
    // Starts the browser-open record fresh for the second sign-in.
    harness.openedURLs.clear();

    model().signIn();
    ASSERT_TRUE(waitUntil([&] { return !model().isSigningIn(); }));
    ASSERT_TRUE(model().session());
    EXPECT_EQ(model().threads().size(), 2);
    ASSERT_TRUE(waitUntil([&] { return isSubscribed(harness); }));

    // The observation runs again: a renewal reaches the model.
    const QString before = model().session()->accessToken;
    // The renewal goes through the client directly, not the model, so the model can learn the new
    // token only through its restarted observation.
    const SupabaseSession renewed = awaitTask(harness.supabase->client()->auth().refreshSession());
    ASSERT_TRUE(waitUntil([&] { return model().session()->accessToken != before; }));
    EXPECT_EQ(model().session()->accessToken, renewed.accessToken);
}

TEST_F(SignedInModel, ARevokedSessionMidwaySignsOutWithoutSampleData) {
    // The refresh token no longer works: the next renewal fails and the session is gone.
    harness.supabase->client()->auth().setClock(
        [] { return QDateTime::currentDateTimeUtc().addSecs(7200); });
    // This 400 reply with refresh_token_not_found is what that renewal receives; the model is
    // expected to carry its msg text into the status.
    harness.auth.failNextToken(FakeHttpReply::json(
        400, QJsonObject{{QStringLiteral("code"), 400},
                         {QStringLiteral("error_code"), QStringLiteral("refresh_token_not_found")},
                         {QStringLiteral("msg"), QStringLiteral("Invalid Refresh Token")}}));

    awaitTask(model().refreshMailbox());

    EXPECT_FALSE(model().session());
    EXPECT_TRUE(model().requiresAuthentication());
    EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("Invalid Refresh Token")))
        << model().statusMessage().toStdString();
    EXPECT_FALSE(model().isLoadingMailbox());
    // Any threads still listed must not be demo sample threads, so no sample data is shown once
    // the session is lost.
    for (const ThreadSummary &thread : model().threads())
        EXPECT_FALSE(demoMailboxData().threads.contains(thread));
    ASSERT_TRUE(waitUntil([&] { return !model().realtimeSubscription(); }));
}

TEST_F(SignedInModel, AnotherUsersSessionStartsFromAnEmptyMailbox) {
    model().setHiddenThreadIDs({QStringLiteral("t1")});
    model().setSelectedAccountID(QStringLiteral("acc-1"));
    // Someone else signs in through the browser.
    harness.auth.setUser(FakeAuthServer::otherUser());
    // Delaying the thread table keeps the second user's load open, so the cleared state can be
    // seen before it fills.
    harness.gateway->delayTable(QStringLiteral("gmail_threads"), 200ms);

    model().signIn();
    // The wait ends once the session belongs to the other user, matched by that user's email.
    ASSERT_TRUE(waitUntil(
        [&] { return model().session() && model().session()->user.email == "grace@example.com"; }));

    // Nothing of the first user's mailbox is shown while the second one's loads.
    EXPECT_TRUE(model().threads().isEmpty());
    EXPECT_TRUE(model().accounts().isEmpty());
    EXPECT_TRUE(model().mailboxLabels().isEmpty());
    EXPECT_TRUE(model().hiddenThreadIDs().isEmpty());
    // For a different user the account selection goes back to "all", unlike a plain sign-out,
    // which keeps it.
    EXPECT_EQ(model().selectedAccountID(), QStringLiteral("all"));
    // The other user's two threads arrive only after the 200 ms delay.
    ASSERT_TRUE(waitUntil([&] { return model().threads().size() == 2; }));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Signed in."));
    ASSERT_TRUE(waitUntil([&] { return !model().isSigningIn(); }));
}

TEST(DesktopAppModelSession, DeepLinksWithErrorsOrForgedClaimsChangeOnlyWhatTheyMay) {
    AppModelHarness harness;
    harness.seedMailbox();
    DesktopAppModel &model = harness.makeModel();
    awaitTask(model.bootstrap());

    // The status shows error_description, decoded from its percent-encoding; the error code x is
    // not shown.
    model.handleDeepLink(
        QStringLiteral("kestrevale://auth/callback?error_description=Access%20denied&error=x"));
    // The link is handled asynchronously, so the test waits for the status to move off its start
    // value.
    ASSERT_TRUE(waitUntil([&] { return model.statusMessage() != "Desktop shell ready."; }));
    EXPECT_EQ(model.statusMessage(), QStringLiteral("Access denied"));
    EXPECT_FALSE(model.session());

    // A code nobody asked for is never exchanged: nobody is signed in and nothing is said.
    model.handleDeepLink(QStringLiteral("kestrevale://auth/callback?code=forged"));
    spinFor(50ms);
    EXPECT_EQ(harness.auth.pkceGrants(), 0);
    EXPECT_EQ(model.statusMessage(), QStringLiteral("Access denied"));
    EXPECT_FALSE(model.session());

    // Any page can open this link: signed out, it neither loads nor claims anything.
    const QString before = model.statusMessage();
    model.handleDeepLink(QStringLiteral("kestrevale://mail/account-connected?linkedAccountId=x"));
    // A link with a different scheme is ignored as well.
    model.handleDeepLink(QStringLiteral("other://mail/account-connected"));
    spinFor(50ms);
    EXPECT_EQ(model.statusMessage(), before);
    // No snapshot read shows that neither link started a mailbox load while signed out.
    EXPECT_EQ(harness.snapshotReads(), 0);
    EXPECT_TRUE(model.threads().isEmpty());
}

TEST(DesktopAppModelSession, ASignInLinkWhileNoBrowserSignInWaitsIsIgnored) {
    AppModelHarness harness;
    harness.seedMailbox();
    // Setting the verbose auth key to 1 makes the model print its auth log lines, which the
    // captured stdout is searched for below.
    DesktopAppModel &model =
        harness.makeModel(environmentWith(DesktopAppModel::verboseAuthKey, QStringLiteral("1")));
    awaitTask(model.bootstrap());
    // A page made the auth service issue a real code for its own sign-in (a verifier of that
    // flow is even stored), then opens the callback link while the app waits for nothing.
    SupabaseAuth &service = harness.supabase->client()->auth();
    // The authorization URL is requested from the service directly, so the flow it starts belongs
    // to the service and not to any model sign-in.
    const QUrl authorize = awaitTask(service.authorizationURL(
        QStringLiteral("google"), QStringLiteral("kestrevale://auth/callback"), QString()));
    QString callback;
    // The fake browser follows the authorize URL and hands back the redirect location: a callback
    // link carrying a code issued by the auth server.
    FakeBrowser browser([&](const QString &location) { callback = location; });
    browser.open(authorize);
    ASSERT_TRUE(waitUntil([&] { return !callback.isEmpty(); }));
    const QString status = model.statusMessage();

    ::testing::internal::CaptureStdout();
    // Both the real-code link and a link with an empty code are fed in. The 50 ms after each gives
    // any exchange time to start.
    for (const QString &link : {callback, QStringLiteral("kestrevale://auth/callback?code=")}) {
        model.handleDeepLink(link);
        spinFor(50ms);
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    // The log line shows the link was seen and deliberately dropped.
    EXPECT_NE(log.find("[native-auth] Sign-in link ignored."), std::string::npos) << log;
    EXPECT_EQ(harness.auth.pkceGrants(), 0);
    EXPECT_FALSE(model.session());
    EXPECT_EQ(model.statusMessage(), status);
    EXPECT_TRUE(model.threads().isEmpty());
    EXPECT_EQ(harness.snapshotReads(), 0);
}

TEST_F(SignedInModel, AMailboxConnectedLinkRefreshesFirst) {
    const int reads = harness.snapshotReads();
    // A second account row is added before the link, so the refresh the link triggers returns two
    // accounts.
    harness.gateway->addRow(QStringLiteral("linked_accounts"),
                            accountRow(QStringLiteral("acc-2"), 1));

    model().handleDeepLink(QStringLiteral("kestrevale://mail/account-connected"));

    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage() == QStringLiteral("Mailbox connected. Syncing inbox.");
    }));
    // By the time the status reads connected, exactly one more snapshot has been read.
    EXPECT_EQ(harness.snapshotReads(), reads + 1);
    EXPECT_EQ(model().accounts().size(), 2);
}

TEST_F(SignedInModel, ConnectingAMailboxReportsTheLinkedAccount) {
    // The start endpoint answers with a redirect straight to the account-connected link naming
    // acc-2, so the browser flow ends at once with that link.
    harness.controlPlane.on(
        "GET", QStringLiteral("/api/auth/provider/google/start"),
        FakeHttpReply::status(302).withHeader(
            "Location", "kestrevale://mail/account-connected?linkedAccountId=acc-2"));
    const int reads = harness.snapshotReads();

    model().connectMailbox();
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Opening secure Gmail connection..."));
    EXPECT_TRUE(model().isConnectingMailbox());
    // A second connect while one is running must not start another; the single request to the
    // start endpoint checked below proves it.
    model().connectMailbox();

    ASSERT_TRUE(waitUntil([&] { return !model().isConnectingMailbox(); }));
    // The status names the linked account given in the link, passed through isolatedName.
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Mailbox connected. Syncing account ") +
                                           isolatedName(QStringLiteral("acc-2")) + ".");
    EXPECT_EQ(harness.snapshotReads(), reads + 1);
    EXPECT_EQ(
        harness.controlPlane.requestsTo(QStringLiteral("/api/auth/provider/google/start")).size(),
        1);
}

TEST(DesktopAppModelSession, ConnectingWithoutASessionAsksForSignIn) {
    AppModelHarness harness;
    DesktopAppModel &model = harness.makeModel();
    awaitTask(model.bootstrap());
    // Without a session, connectMailbox stops before opening any browser.
    model.connectMailbox();
    EXPECT_EQ(model.statusMessage(), QStringLiteral("Sign in before connecting a mailbox."));
    EXPECT_FALSE(model.isConnectingMailbox());
    EXPECT_TRUE(harness.openedURLs.isEmpty());
}

TEST_F(SignedInModel, ACancelledConnectionSaysSo) {
    harness.browserCompletes = false;
    model().connectMailbox();
    ASSERT_TRUE(waitUntil([&] { return harness.webAuthentication->isWaiting(); }));
    // cancelSignIn also ends a waiting mailbox connection. It uses the connection's own message
    // and leaves the session in place.
    model().cancelSignIn();
    ASSERT_TRUE(waitUntil([&] { return !model().isConnectingMailbox(); }));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Mailbox connection cancelled."));
    EXPECT_TRUE(model().session());
}

TEST(DesktopAppModelSession, CurrentSessionWithoutABackendOrAStoredSessionChangesNothing) {
    {
        AppModelHarness harness(HarnessMode::demo);
        DesktopAppModel &model = harness.makeModel();
        EXPECT_FALSE(awaitTask(model.currentSession()));
        EXPECT_EQ(model.statusMessage(), QStringLiteral("Desktop shell ready."));
    }
    {
        // Nothing stored: the session the model holds stays as it is.
        AppModelHarness harness;
        DesktopAppModel &model = harness.makeModel();
        // A session is set on the model directly while nothing is stored in the harness.
        const SupabaseSession held{.accessToken = QStringLiteral("held")};
        model.setSession(held);
        EXPECT_FALSE(awaitTask(model.currentSession()));
        // currentSession finds nothing, but it does not clear the session the model already holds.
        EXPECT_EQ(model.session(), held);
    }
}

TEST_F(SignedInModel, ShuttingDownEndsWhatTheModelRunsOnItsOwn) {
    ASSERT_TRUE(model().realtimeSubscription());
    // togglePin leaves an undo state that shutDown must clear. The assert prints the status if the
    // pin failed.
    awaitTask(model().togglePin());
    ASSERT_TRUE(model().undoState()) << model().statusMessage().toStdString();

    awaitTask(model().shutDown());
    EXPECT_FALSE(model().realtimeSubscription());
    EXPECT_FALSE(harness.realtime.isJoined(harness.mailboxTopic()));
    EXPECT_FALSE(harness.realtime.isJoined(harness.draftsTopic()));
    EXPECT_FALSE(model().undoState());
    // The auth-state task is still held after shutdown, but it is cancelled.
    ASSERT_TRUE(model().authStateTask());
    EXPECT_TRUE(model().authStateTask()->isCancelled());
}

TEST_F(SignedInModel, TheModelGoingAwayEndsItsTasksAndChannels) {
    harness.gateway->delayTable(QStringLiteral("gmail_threads"), 100ms);
    // A refresh in flight and a pending invalidate notice are both outstanding when the model is
    // destroyed.
    const auto refresh = startTask(model().refreshMailbox());
    harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
    harness.destroyModel();
    ASSERT_TRUE(waitUntil([&] { return refresh->finished; }));
    ASSERT_TRUE(waitUntil([&] { return harness.realtime.openConnectionCount() == 0; }));
    // The 150 ms spin outlasts the 100 ms table delay, so any late completion touching the
    // destroyed model runs before the test ends.
    spinFor(150ms);
}

} // namespace desktop_app_model_session_test
} // namespace kestrevale::testing
