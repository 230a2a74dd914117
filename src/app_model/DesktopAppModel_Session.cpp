#include "app_model/DesktopAppModel.h"

#include "model/DesktopDeepLink.h"
#include "model/DisplayFormatting.h"
#include "model/SampleMailboxData.h"
#include "services/DesktopError.h"
#include "services/auth/AuthStateStream.h"
#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/auth/SupabaseAuthError.h"
#include "services/auth/WebAuthenticationSessionError.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/SupabaseClient.h"

namespace kestrevale {

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The browser flow ends without a callback when the user cancels or gives up waiting; both read
// as a cancelled sign-in.
QString signInFailureText(const std::exception &error) {
    if (dynamic_cast<const WebAuthenticationSessionError *>(&error))
        return QStringLiteral("Sign-in cancelled.");
    return describe(error);
}

} // namespace

void DesktopAppModel::installSession(const SupabaseSession &session) {
    const bool sameUser = session_ && session_->user.id == session.user.id;
    if (!sameUser) {
        ++sessionEpoch_;
        if (dataOwnerUserID_ && *dataOwnerUserID_ != session.user.id)
            resetSessionData();
        // A sign-out keeps the undo for the same user's return, but forgets whose mailbox was
        // shown: the undo remembers its own user, so another one can never take it back.
        if (undoState_ && undoOwnerUserID_ != session.user.id)
            forgetUndo();
        adoptThreadWork(session.user.id);
    }
    setSession(session);
    if (!sameUser)
        restoreDraftLines(session.user.id);
}

void DesktopAppModel::dropSession() {
    if (session_) {
        ++sessionEpoch_;
        // What waits in a conversation's line was asked for in the sign-in that ended: it never
        // leaves, and withdraws. Requests already out conclude their actions when they answer.
        threadLines_.dropWaiting();
    }
    setSession(std::nullopt);
    // The drafts' lines wait for the same user's next sign-in.
    advanceDraftLines();
}

void DesktopAppModel::adoptThreadWork(const QString &userID) {
    if (threadWorkOwner_ && *threadWorkOwner_ != userID) {
        // Requests of the previous user still out finish first in their lines, so nothing of
        // this user's overtakes them; their answers find nothing left to conclude.
        threadLines_.dropWaiting();
        shownThreads_.clear();
        const ThreadListBatch batch(*this);
        setHiddenThreadIDs({});
        setThreadOverrides({});
    }
    threadWorkOwner_ = userID;
}

void DesktopAppModel::resetSessionData() {
    const ThreadListBatch batch(*this);
    // The previous user's unfinished draft work waits in their own file. Their sign-in ended
    // here, as at a sign-out: a send or schedule they pressed that has not gone out no longer
    // holds, and the status line says so.
    parkDraftLines();
    releaseDraftLines();
    dataOwnerUserID_.reset();
    clearSessionContent();
    forgetUndo();
    setSelectedAccountID(QStringLiteral("all"));
    updateDerivedModeState();
}

// Callers hold a thread-list batch, so the list sees one change.
void DesktopAppModel::clearSessionContent() {
    setAccounts({});
    setDrafts({});
    acknowledgedDrafts_.clear();
    conversationReads_.clear();
    recentConversations_.clear();
    if (!incompleteMessageThreadIDs_.isEmpty()) {
        incompleteMessageThreadIDs_.clear();
        emit incompleteMessageThreadIDsChanged();
    }
    setMessagesByThread({});
    setThreads({});
    setSearchResults(std::nullopt);
    setSearchNextCursor(std::nullopt);
    // Keys pressed for the mailbox that goes act on nothing of the next one; what the status
    // line says is the session's end.
    typedSearch_.reset();
    dropKeysBehindSearch(std::nullopt);
    setSelectedThreadID(std::nullopt);
    setOpenThreadID(std::nullopt);
    setComposerDraft(std::nullopt);
    setComposerSelectionText({});
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);
    setCommandPaletteOpen(false);
    setActionPromptKind(std::nullopt);
    setActionPromptQuery({});
    setActiveActionPromptOptionID(std::nullopt);
    setActionPromptTargetThreadID(std::nullopt);
    setMailboxLabels({});
    setMailboxLabelsExpanded(false);
    setSelectedMailboxView(MailboxView::inbox());
    setRemoteImagesEnabledMessageIDs({});
    // What the conversations' lines hold stays with their user (adoptThreadWork), laid over the
    // list again by the next read.
    setHiddenThreadIDs({});
    setThreadOverrides({});
}

QCoro::Task<std::optional<SupabaseSession>> DesktopAppModel::currentSession() {
    const Alive self(this);
    SessionLookup lookup = co_await lookUpSession();
    if (!self)
        co_return std::nullopt;
    endFailedLookup(lookup);
    co_return std::move(lookup.session);
}

QCoro::Task<DesktopAppModel::SessionLookup> DesktopAppModel::lookUpSession() {
    // A UI-test run never talks to a backend, configured or not.
    if (!isLive())
        co_return SessionLookup{};
    const Alive self(this);
    const quint64 epoch = sessionEpoch_;
    try {
        std::optional<SupabaseSession> found = co_await supabaseClient_->currentSession();
        if (!self)
            co_return SessionLookup{};
        // Signed out (or in as someone else) meanwhile: the old session must not come back.
        if (epoch != sessionEpoch_)
            co_return SessionLookup{};
        if (found)
            installSession(*found);
        co_return SessionLookup{.session = std::move(found)};
    } catch (const std::exception &error) {
        // Only a session the auth service ended signs out; an auth service that is down or
        // failing leaves the user signed in.
        const auto *auth = dynamic_cast<const SupabaseAuthError *>(&error);
        co_return SessionLookup{.failure = describe(error),
                                .sessionEnded = auth && auth->endsSession()};
    }
}

void DesktopAppModel::endFailedLookup(const SessionLookup &lookup) {
    if (!lookup.failure)
        return;
    setStatusMessage(*lookup.failure);
    if (lookup.sessionEnded)
        dropSession();
}

QCoro::Task<> DesktopAppModel::bootstrap() {
    // One main window, one start-up.
    if (bootstrapStarted_)
        co_return;
    bootstrapStarted_ = true;

    if (isUITest()) {
        loadUITestScenario();
        setAuthResolved(true);
        const DesktopUITestScenario scenario =
            environment_.uiTestScenario.value_or(DesktopUITestScenario::inboxKeyboard);
        setStatusMessage(QStringLiteral("Running UI test scenario ") + rawValue(scenario) +
                         QLatin1Char('.'));
        updateDerivedModeState();
        co_return;
    }

    startAuthStateObservation();
    authLog(QStringLiteral("Bootstrap started."));

    if (!environment_.isSupabaseConfigured()) {
        const SampleMailboxData &demo = demoMailboxData();
        applyMailboxData(demo.linkedAccounts, demo.drafts, demo.messagesByThread, demo.threads);
        setMailboxLabels(demo.mailboxLabels);
        setAuthResolved(true);
        setStatusMessage(
            QStringLiteral("Running in demo mode. Configure Supabase to enable live sign-in."));
        authLog(QStringLiteral("Supabase is not configured. Falling back to demo mode."));
        updateDerivedModeState();
        co_return;
    }

    const Alive self(this);
    if (environmentValue(forceSignedOutKey) == QLatin1String("1")) {
        authLog(QStringLiteral("Forcing local sign-out before session restore."));
        if (SupabaseBackend *backend = supabaseClient_->client()) {
            try {
                co_await backend->auth().signOut(SignOutScope::local);
            } catch (...) {
                // The stored session is gone whatever the network said.
            }
            if (!self)
                co_return;
        }
    }

    try {
        const std::optional<SupabaseSession> restored = co_await supabaseClient_->restoreSession();
        if (!self)
            co_return;
        if (restored)
            installSession(*restored);
        else
            dropSession();
        authLog(QStringLiteral("Session restore completed. hasSession=") +
                boolText(restored.has_value()));
        setAuthResolved(true);
        if (restored) {
            co_await refreshMailbox();
            if (!self)
                co_return;
            co_await startRealtime();
            if (!self)
                co_return;
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setAuthResolved(true);
        const QString description = describe(error);
        setStatusMessage(description);
        authLog(QStringLiteral("Bootstrap failed during session restore: ") + description);
    }
    authLog(QStringLiteral("Bootstrap finished. requiresAuth=") +
            boolText(requiresAuthentication()));
    updateDerivedModeState();
}

QCoro::Task<> DesktopAppModel::shutDown() {
    // The waits of the undo's expiry and of the search end inside cancel().
    forgetUndo();
    if (searchTask_)
        searchTask_->cancel();
    if (authStateTask_)
        authStateTask_->cancel();
    // Wakes the observation, which then sees its cancellation.
    authStateStream_.reset();
    co_await stopRealtime();
}

void DesktopAppModel::startAuthStateObservation() {
    if (authStateTask_)
        authStateTask_->cancel();
    // Destroying the previous stream wakes its waiting loop, which then sees its cancellation.
    authStateStream_.reset();
    const TaskToken token;
    authStateTask_ = token;
    authStateStream_ = supabaseClient_->authStateStream();
    runAuthStateObservation(token, authStateStream_.get());
}

QCoro::Task<> DesktopAppModel::runAuthStateObservation(TaskToken token, AuthStateStream *stream) {
    const Alive self(this);
    while (true) {
        const std::optional<AuthStateChange> change = co_await stream->next();
        if (!self || token.isCancelled() || !change)
            co_return;
        if (change->session)
            installSession(*change->session);
        else
            dropSession();
        setAuthResolved(true);
        if (!change->session && realtimeSubscription_) {
            RealtimeInvalidationSubscription subscription = std::move(*realtimeSubscription_);
            realtimeSubscription_.reset();
            co_await cancelSubscription(std::move(subscription));
            if (!self || token.isCancelled())
                co_return;
        }
    }
}

void DesktopAppModel::signIn() {
    if (isSigningIn_)
        return;
    if (!environment_.isSupabaseConfigured()) {
        setStatusMessage(QStringLiteral(
            "This build is missing the Supabase auth settings required for sign-in."));
        return;
    }
    setIsSigningIn(true);
    setStatusMessage(QStringLiteral("Opening secure Google sign-in..."));
    authLog(QStringLiteral("Starting native Google sign-in."));
    runSignIn();
}

QCoro::Task<> DesktopAppModel::runSignIn() {
    const Alive self(this);
    try {
        const SupabaseSession signedIn = co_await supabaseClient_->signInWithGoogle();
        if (!self)
            co_return;
        installSession(signedIn);
        setAuthResolved(true);
        setStatusMessage(QStringLiteral("Signed in."));
        authLog(QStringLiteral("Native Google sign-in completed successfully."));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setAuthResolved(true);
        const QString text = signInFailureText(error);
        setStatusMessage(text);
        authLog(QStringLiteral("Native Google sign-in failed: ") + text);
        setIsSigningIn(false);
        co_return;
    }
    co_await refreshAfterSignIn();
    if (!self)
        co_return;
    setIsSigningIn(false);
}

QCoro::Task<> DesktopAppModel::refreshAfterSignIn() {
    const Alive self(this);
    // A sign-out ended the previous observation; this session gets its own.
    startAuthStateObservation();
    co_await refreshMailbox();
    if (!self)
        co_return;
    co_await startRealtime();
}

void DesktopAppModel::cancelSignIn() {
    webAuthentication_->cancel();
}

void DesktopAppModel::signOut() {
    if (supabaseClient_->client())
        supabaseClient_->signOut();
    if (authStateTask_)
        authStateTask_->cancel();
    authStateStream_.reset();
    // Takes the subscription at once; its cancel finishes on its own.
    stopRealtime();
    // Whatever of the drafts is not acknowledged yet is on disk before the user's data goes.
    // The lines stay with their user: what is still out concludes them, and the same user's
    // next sign-in takes them up where they stand.
    writeDraftFile(false);

    ++sessionEpoch_;
    // Work still waiting in a conversation's line belonged to this sign-in and withdraws;
    // requests already sent conclude their actions first, so nothing of the next sign-in
    // overtakes them.
    threadLines_.dropWaiting();
    const ThreadListBatch batch(*this);
    dataOwnerUserID_.reset();
    setSession(std::nullopt);
    // A send or schedule pressed in this sign-in that has not gone out never will: what the
    // lines say of it stays in the status line with the sign-out.
    const quint64 statusBefore = statusRevision_;
    advanceDraftLines();
    const QString parked = statusRevision_ != statusBefore ? statusMessage_ : QString();
    clearSessionContent();
    setStatusMessage(parked.isEmpty() ? QStringLiteral("Signed out.")
                                      : QStringLiteral("Signed out. ") + parked);
    setActiveFocusTarget(std::nullopt);
    setMode(DesktopMode::inbox);
}

void DesktopAppModel::handleDeepLink(const QString &url) {
    // A browser flow that waits for this callback takes it first.
    if (webAuthentication_->deliverCallback(url))
        return;
    authLog(QStringLiteral("Deep link received: ") +
            NativeWebAuthenticationSession::withoutSecrets(url));
    runDeepLink(url);
}

QCoro::Task<> DesktopAppModel::runDeepLink(QString url) {
    const Alive self(this);
    const std::optional<DesktopDeepLink> link =
        DesktopDeepLink::parse(url, environment_.deepLinkScheme);
    if (!link) {
        authLog(QStringLiteral("Deep link ignored."));
        co_return;
    }
    if (std::holds_alternative<DesktopDeepLink::AuthCode>(link->value)) {
        if (isSigningIn_) {
            authLog(QStringLiteral(
                "Ignoring duplicate auth callback while native auth session is still active."));
            co_return;
        }
        // Any web page can open a link of our scheme, and no browser sign-in of ours waits for
        // this one (a waiting one takes its callback before it gets here): exchanging the code
        // would sign in whoever the page chose.
        authLog(QStringLiteral("Sign-in link ignored."));
        co_return;
    }
    if (const auto *error = std::get_if<DesktopDeepLink::AuthError>(&link->value)) {
        setAuthResolved(true);
        // The callback's text is whatever the page that opened the link put there.
        setStatusMessage(plainName(error->message));
        authLog(QStringLiteral("Auth callback returned error: ") + error->message);
        co_return;
    }
    // Any page can open a link of our scheme: without a signed-in user there is no connection
    // to report, so a link that claims one changes nothing.
    if (isLive() && !session_) {
        authLog(QStringLiteral("Deep link ignored."));
        co_return;
    }
    const quint64 epoch = sessionEpoch_;
    co_await refreshMailbox();
    if (!self || epoch != sessionEpoch_)
        co_return;
    setStatusMessage(QStringLiteral("Mailbox connected. Syncing inbox."));
    authLog(QStringLiteral("Mailbox connect deep link received."));
}

void DesktopAppModel::connectMailbox() {
    if (isConnectingMailbox_)
        return;
    if (!session_) {
        setStatusMessage(QStringLiteral("Sign in before connecting a mailbox."));
        return;
    }
    setIsConnectingMailbox(true);
    setStatusMessage(QStringLiteral("Opening secure Gmail connection..."));
    runConnectMailbox();
}

QCoro::Task<> DesktopAppModel::runConnectMailbox() {
    const Alive self(this);
    const std::optional<SupabaseSession> current = co_await currentSession();
    if (!self)
        co_return;
    if (!current) {
        setStatusMessage(QStringLiteral("Sign in before connecting a mailbox."));
        setIsConnectingMailbox(false);
        co_return;
    }
    const quint64 epoch = sessionEpoch_;
    std::optional<QString> accountID;
    try {
        accountID =
            co_await controlPlaneClient_->connectGoogleMailbox(*current, *webAuthentication_);
        if (!self)
            co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setStatusMessage(NativeWebAuthenticationSession::userFacingMessage(
            error, QStringLiteral("Mailbox connection cancelled.")));
        setIsConnectingMailbox(false);
        co_return;
    }
    if (epoch == sessionEpoch_) {
        co_await refreshMailbox();
        if (!self)
            co_return;
    }
    if (epoch == sessionEpoch_) {
        setStatusMessage(accountID && !accountID->isEmpty()
                             ? QStringLiteral("Mailbox connected. Syncing account ") +
                                   isolatedName(*accountID) + QLatin1Char('.')
                             : QStringLiteral("Mailbox connected. Syncing inbox."));
    }
    setIsConnectingMailbox(false);
}

} // namespace kestrevale
