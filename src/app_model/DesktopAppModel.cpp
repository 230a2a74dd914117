/*
 * Builds the desktop app's central model: the constructor takes each service the caller injects
 * and otherwise makes and owns a default one, then wires focus changes and the watchers of the
 * thread list and catalog inputs. The destructor tears this down in a fixed order, marking the
 * model gone before cancelling outstanding tasks and the realtime subscription. Most other methods
 * are setters that hand a field, its new value and its change signal to store(), while
 * updateDerivedModeState() works the mode out of several of those fields. Replacing the threads or
 * the search results first calls holdOpenThread(), so an open reply's conversation survives the
 * swap, and applyMailboxData() installs a whole mailbox inside one ThreadListBatch.
 */
#include "app_model/DesktopAppModel.h"

#include "design/WindowFocusCoordinator.h"
#include "model/SampleMailboxData.h"
#include "platform/FallbackSecretStore.h"
#include "platform/KeychainSecretStore.h"
#include "rendering/MessageBodyRenderService.h"
#include "services/auth/AuthStateStream.h"
#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/SupabaseClient.h"
#include "services/updater/SparkleUpdater.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QUuid>

#include <cstdio>

namespace kestrevale {

// A missing clock falls back to the current UTC time, a missing URL opener to
// QDesktopServices::openUrl, and a missing process environment to the system's own; the body then
// reads processEnvironment_, which is already initialised by the time it runs.
DesktopAppModel::DesktopAppModel(DesktopEnvironment environment, Services services, QObject *parent)
    : QObject(parent), environment_(std::move(environment)), durations_(services.durations),
      clock_(services.clock ? std::move(services.clock)
                            : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      urlOpener_(services.urlOpener
                     ? std::move(services.urlOpener)
                     : UrlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); })),
      processEnvironment_(
          services.processEnvironment.value_or(QProcessEnvironment::systemEnvironment())) {
    // Only the exact text "1" turns the flag on; "true", "yes" or an unset variable leave it off.
    authDebugLoggingEnabled_ = environmentValue(verboseAuthKey) == QLatin1String("1");
    verboseShortcutLogging_ = environmentValue(verboseShortcutsKey) == QLatin1String("1");

    focusCoordinator_ = std::make_unique<WindowFocusCoordinator>();
    // An empty data directory from the caller means the default directory is used instead.
    unsavedDraftFile_ = UnsavedDraftFile(services.dataDirectory.isEmpty() ? defaultDataDirectory()
                                                                          : services.dataDirectory);
    // A fresh identifier for each model instance, written without braces.
    runID_ = QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Each service below follows one pattern: an injected pointer is used as given and not owned;
    // otherwise a default is made into an own* member and the plain pointer aims at it, so the
    // rest of the model always reads the plain pointer.
    if (services.webAuthentication) {
        webAuthentication_ = services.webAuthentication;
    } else {
        ownWebAuthentication_ = std::make_unique<NativeWebAuthenticationSession>();
        webAuthentication_ = ownWebAuthentication_.get();
    }

    // Resolved before the Supabase block and the nav rail read, because both dereference
    // userDefaults_.
    if (services.userDefaults) {
        userDefaults_ = services.userDefaults;
    } else {
        ownUserDefaults_ =
            std::make_unique<QSettings>(QStringLiteral("Kestrevale"), QStringLiteral("Kestrevale"));
        userDefaults_ = ownUserDefaults_.get();
    }

    // webAuthentication_ and userDefaults_ must already be set here, since the default client and
    // its fallback store are built over them.
    if (services.supabaseClient) {
        supabaseClient_ = services.supabaseClient;
    } else {
        auto keyring = std::make_unique<KeychainSecretStore>(
            QString::fromLatin1(SupabaseClient::defaultStorageKey));
        // The settings remember a sign-out the keyring refused to carry out.
        auto store = std::make_unique<FallbackSecretStore>(std::move(keyring), *userDefaults_);
        // Said once, when the keyring first fails: the session then lasts only for this run.
        connect(store.get(), &FallbackSecretStore::noticeRaised, this,
                [this](const QString &notice) { setStatusMessage(notice); });
        // The connection was made through store.get(); moving the unique_ptr keeps the same
        // object, so the connection stays attached to the store now held in ownSecretStore_.
        ownSecretStore_ = std::move(store);
        ownSupabaseClient_ =
            std::make_unique<SupabaseClient>(environment_, *webAuthentication_, *ownSecretStore_);
        supabaseClient_ = ownSupabaseClient_.get();
    }

    if (services.controlPlaneClient) {
        controlPlaneClient_ = services.controlPlaneClient;
    } else {
        // The network manager is made first because the default control-plane client is built over
        // it.
        ownNetwork_ = std::make_unique<QNetworkAccessManager>();
        ownControlPlaneClient_ = std::make_unique<ControlPlaneClient>(environment_, *ownNetwork_);
        controlPlaneClient_ = ownControlPlaneClient_.get();
    }

    // Placed after the control-plane block because the loader needs controlPlaneClient_ resolved,
    // whether injected or owned.
    messageBodyRenderService_ = std::make_unique<MessageBodyRenderService>(
        MessageBodyRenderService::controlPlaneLoader(*controlPlaneClient_));

    if (services.sparkleUpdater) {
        sparkleUpdater_ = services.sparkleUpdater;
    } else {
        // Makes the updater itself at once when the build carries the feed key.
        ownSparkleUpdater_ = std::make_unique<SparkleUpdater>(environment_);
        sparkleUpdater_ = ownSparkleUpdater_.get();
    }

    const QString railKey = QString::fromLatin1(navRailExpandedKey);
    // A key that was never written counts as collapsed rather than as whatever the stored value
    // would convert to.
    navRailExpanded_ = userDefaults_->contains(railKey) && userDefaults_->value(railKey).toBool();

    // The callback checks its captured Alive handle before calling into the model, instead of
    // holding a bare this, so a focus change delivered once the model is gone does nothing.
    focusCoordinator_->setOnFocusChange(
        [alive = Alive(this)](std::optional<DesktopFocusTarget> target) {
            if (alive)
                alive->handleFocusChange(target);
        });

    // Started last, once every service pointer and default above is in place.
    watchThreadListInputs();
    watchCatalogInputs();
}

DesktopAppModel::~DesktopAppModel() {
    // From here on every task of ours that resumes finds the model gone.
    alive_.reset();
    // Quitting: the operations still out may never be answered, so the drafts' lines are kept
    // for the next start, and whoever waits for one is let go.
    releaseDraftLines();
    // Each of the three task members is cancelled only when it holds a task.
    for (auto *task : {&authStateTask_, &searchTask_, &undoTask_}) {
        if (*task)
            (*task)->cancel();
    }
    // Dropped before the realtime subscription is handled.
    authStateStream_.reset();
    if (realtimeSubscription_) {
        // Not awaited: the subscription's own cancel finishes on its own.
        auto cancel = std::move(realtimeSubscription_->cancel);
        realtimeSubscription_.reset();
        if (cancel)
            [](std::function<QCoro::Task<>()> cancel) -> QCoro::Task<> {
                co_await cancel();
            }(std::move(cancel));
    }
    // Clears the callback that was installed in the constructor.
    focusCoordinator_->setOnFocusChange({});
}

QString DesktopAppModel::environmentValue(const char *key) const {
    return processEnvironment_.value(QString::fromLatin1(key));
}

// True only outside UI test mode and with Supabase configured; requiresAuthentication() adds the
// condition that no session is held.
bool DesktopAppModel::isLive() const {
    return !environment_.uiTestMode && environment_.isSupabaseConfigured();
}

bool DesktopAppModel::requiresAuthentication() const {
    return !environment_.uiTestMode && environment_.isSupabaseConfigured() && !session_;
}

// Checked in priority order: an action prompt wins over the command palette, which wins over the
// composer, then an open thread; with none of them the mode is inbox. For example, with the
// palette open and a composer draft present, the mode is command.
void DesktopAppModel::updateDerivedModeState() {
    DesktopMode mode = DesktopMode::inbox;
    if (actionPromptKind_)
        mode = DesktopMode::actionPrompt;
    else if (commandPaletteOpen_)
        mode = DesktopMode::command;
    else if (composerDraft_)
        mode = DesktopMode::composer;
    else if (openThreadID_)
        mode = DesktopMode::thread;
    setMode(mode);
}

void DesktopAppModel::applyMailboxData(QList<LinkedAccount> accounts, QList<Draft> drafts,
                                       QHash<QString, QList<ThreadMessage>> messagesByThread,
                                       QList<ThreadSummary> threads) {
    // The batch object lives until the function returns, so every setter below runs inside one
    // ThreadListBatch on this model.
    const ThreadListBatch batch(*this);
    setAccounts(std::move(accounts));
    setDrafts(std::move(drafts));
    // These two are cleared without a signal; the incomplete-message set emits its signal only
    // when it actually held something.
    conversationReads_.clear();
    recentConversations_.clear();
    if (!incompleteMessageThreadIDs_.isEmpty()) {
        incompleteMessageThreadIDs_.clear();
        emit incompleteMessageThreadIDsChanged();
    }
    setMessagesByThread(std::move(messagesByThread));
    // Threads are set after the accounts, drafts and messages, and the selection is reconciled
    // only once all of them are in place.
    setThreads(std::move(threads));
    reconcileSelection();
}

// Resets every piece of UI state to a known starting point before the sample mailbox is applied.
void DesktopAppModel::loadUITestScenario() {
    shownThreads_.clear();
    setHiddenThreadIDs({});
    setThreadOverrides({});

    setCommandPaletteOpen(false);
    setActionPromptKind(std::nullopt);
    setActionPromptQuery({});
    setActiveActionPromptOptionID(std::nullopt);
    setActionPromptTargetThreadID(std::nullopt);

    setOpenThreadID(std::nullopt);
    setComposerDraft(std::nullopt);
    setComposerSelectionText({});
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);

    setSelectedAccountID(QStringLiteral("all"));
    setSelectedMailboxView(MailboxView::inbox());
    setMailboxLabelsExpanded(false);

    setActiveFocusTarget(std::nullopt);
    setAutomationLastKeyEventState(QStringLiteral("none"));
    setAutomationLastKeyRouteState(QStringLiteral("none"));
    setAutomationRecentEventsState(QStringLiteral("none"));
    automationRecentEventsBuffer_.clear();

    // Unlike requestFocus(), neither the zone nor an automation event changes here.
    focusCoordinator_->requestFocus(DesktopFocusTarget::threadList);

    setAvailableUpdate(std::nullopt);
    setUpdateDialogOpen(false);

    // The sample data goes through the same path as loaded mail, and the labels are cleared
    // afterwards.
    const SampleMailboxData &data = uiTestMailboxData();
    applyMailboxData(data.linkedAccounts, data.drafts, data.messagesByThread, data.threads);
    setMailboxLabels({});
}

void DesktopAppModel::authLog(const QString &message) const {
    if (!authDebugLoggingEnabled_)
        return;
    // Writes straight to stdout and flushes after every line, so each message appears at once.
    const QByteArray line = QByteArrayLiteral("[native-auth] ") + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Each setter below hands its field, the new value and that field's change signal to store().
void DesktopAppModel::setAuthResolved(bool value) {
    store(authResolved_, std::move(value), &DesktopAppModel::authResolvedChanged);
}

void DesktopAppModel::setSession(std::optional<SupabaseSession> value) {
    store(session_, std::move(value), &DesktopAppModel::sessionChanged);
}

void DesktopAppModel::setAccounts(QList<LinkedAccount> value) {
    store(accounts_, std::move(value), &DesktopAppModel::accountsChanged);
}

void DesktopAppModel::setDrafts(QList<Draft> value) {
    store(drafts_, std::move(value), &DesktopAppModel::draftsChanged);
}

void DesktopAppModel::setMailboxLabels(QList<MailboxLabel> value) {
    store(mailboxLabels_, std::move(value), &DesktopAppModel::mailboxLabelsChanged);
}

void DesktopAppModel::setMessagesByThread(QHash<QString, QList<ThreadMessage>> value) {
    store(messagesByThread_, std::move(value), &DesktopAppModel::messagesByThreadChanged);
}

void DesktopAppModel::setThreads(QList<ThreadSummary> value) {
    // Must run before store(): holdOpenThread() reads the current thread list, which still
    // reflects the old threads at this point.
    holdOpenThread();
    store(threads_, std::move(value), &DesktopAppModel::threadsChanged);
}

void DesktopAppModel::setSelectedAccountID(QString value) {
    store(selectedAccountID_, std::move(value), &DesktopAppModel::selectedAccountIDChanged);
}

void DesktopAppModel::setSelectedMailboxView(MailboxView value) {
    store(selectedMailboxView_, std::move(value), &DesktopAppModel::selectedMailboxViewChanged);
}

void DesktopAppModel::setSelectedThreadID(std::optional<QString> value) {
    store(selectedThreadID_, std::move(value), &DesktopAppModel::selectedThreadIDChanged);
}

void DesktopAppModel::setOpenThreadID(std::optional<QString> value) {
    // The held thread is kept only while the same thread stays open; opening another thread, or
    // none, drops it.
    if (heldOpenThread_ && heldOpenThread_->id != value)
        heldOpenThread_.reset();
    store(openThreadID_, std::move(value), &DesktopAppModel::openThreadIDChanged);
}

void DesktopAppModel::holdOpenThread() {
    // Taken before the threads change: a reply's conversation that the next read no longer
    // holds is still shown as it was. Held as it was loaded: the user's actions on it are laid
    // over it as over a listed one, and one that is withdrawn leaves nothing behind.
    if (!openThreadID_ || !composerDraft_)
        return;
    // DerivedThreadList refers into its sources, so it has to be current before loadedThread() is
    // asked; the record copied is the loaded one, without its override.
    ensureThreadListCurrent();
    if (const ThreadSummary *thread = threadList_.loadedThread(*openThreadID_))
        heldOpenThread_ = *thread;
}

void DesktopAppModel::setSearchQuery(QString value) {
    store(searchQuery_, std::move(value), &DesktopAppModel::searchQueryChanged);
}

void DesktopAppModel::setSearchResults(std::optional<QList<ThreadSummary>> value) {
    // Same ordering as setThreads(): the open thread is held before the search results it may come
    // from are replaced.
    holdOpenThread();
    store(searchResults_, std::move(value), &DesktopAppModel::searchResultsChanged);
}

void DesktopAppModel::setSearchNextCursor(std::optional<QString> value) {
    store(searchNextCursor_, std::move(value), &DesktopAppModel::searchNextCursorChanged);
}

void DesktopAppModel::setCommandPaletteOpen(bool value) {
    store(commandPaletteOpen_, std::move(value), &DesktopAppModel::commandPaletteOpenChanged);
}

void DesktopAppModel::setCommandQuery(QString value) {
    store(commandQuery_, std::move(value), &DesktopAppModel::commandQueryChanged);
}

void DesktopAppModel::setActiveCommandID(std::optional<QString> value) {
    store(activeCommandID_, std::move(value), &DesktopAppModel::activeCommandIDChanged);
}

void DesktopAppModel::setMode(DesktopMode value) {
    store(mode_, std::move(value), &DesktopAppModel::modeChanged);
}

void DesktopAppModel::setFocusedZone(FocusedZone value) {
    store(focusedZone_, std::move(value), &DesktopAppModel::focusedZoneChanged);
}

void DesktopAppModel::setNavRailExpanded(bool value) {
    store(navRailExpanded_, std::move(value), &DesktopAppModel::navRailExpandedChanged);
}

void DesktopAppModel::setMailboxLabelsExpanded(bool value) {
    store(mailboxLabelsExpanded_, std::move(value), &DesktopAppModel::mailboxLabelsExpandedChanged);
}

void DesktopAppModel::setComposerDraft(std::optional<Draft> value) {
    store(composerDraft_, std::move(value), &DesktopAppModel::composerDraftChanged);
    syncComposerSending();
}

void DesktopAppModel::setComposerSelectionText(QString value) {
    store(composerSelectionText_, std::move(value), &DesktopAppModel::composerSelectionTextChanged);
}

void DesktopAppModel::setSchedulePanelOpen(bool value) {
    store(schedulePanelOpen_, std::move(value), &DesktopAppModel::schedulePanelOpenChanged);
}

void DesktopAppModel::setScheduleInput(QString value) {
    store(scheduleInput_, std::move(value), &DesktopAppModel::scheduleInputChanged);
}

void DesktopAppModel::setSchedulePreview(std::optional<QString> value) {
    store(schedulePreview_, std::move(value), &DesktopAppModel::schedulePreviewChanged);
}

void DesktopAppModel::setStatusMessage(QString value) {
    // Bumped on every call, even when the text is unchanged, so repeating the same message still
    // yields a new revision.
    ++statusRevision_;
    store(statusMessage_, std::move(value), &DesktopAppModel::statusMessageChanged);
}

void DesktopAppModel::setUndoState(std::optional<UndoState> value) {
    store(undoState_, std::move(value), &DesktopAppModel::undoStateChanged);
}

void DesktopAppModel::setActionPromptKind(std::optional<ActionPromptKind> value) {
    store(actionPromptKind_, std::move(value), &DesktopAppModel::actionPromptKindChanged);
}

void DesktopAppModel::setActionPromptQuery(QString value) {
    store(actionPromptQuery_, std::move(value), &DesktopAppModel::actionPromptQueryChanged);
}

void DesktopAppModel::setActionPromptTargetThreadID(std::optional<QString> value) {
    store(actionPromptTargetThreadID_, std::move(value),
          &DesktopAppModel::actionPromptTargetThreadIDChanged);
}

void DesktopAppModel::setActiveActionPromptOptionID(std::optional<QString> value) {
    store(activeActionPromptOptionID_, std::move(value),
          &DesktopAppModel::activeActionPromptOptionIDChanged);
}

void DesktopAppModel::setActiveFocusTarget(std::optional<DesktopFocusTarget> value) {
    store(activeFocusTarget_, std::move(value), &DesktopAppModel::activeFocusTargetChanged);
}

void DesktopAppModel::setAutomationLastKeyEventState(QString value) {
    store(automationLastKeyEventState_, std::move(value),
          &DesktopAppModel::automationLastKeyEventStateChanged);
}

void DesktopAppModel::setAutomationLastKeyRouteState(QString value) {
    store(automationLastKeyRouteState_, std::move(value),
          &DesktopAppModel::automationLastKeyRouteStateChanged);
}

void DesktopAppModel::setAutomationRecentEventsState(QString value) {
    store(automationRecentEventsState_, std::move(value),
          &DesktopAppModel::automationRecentEventsStateChanged);
}

void DesktopAppModel::setAvailableUpdate(std::optional<DesktopUpdateInfo> value) {
    store(availableUpdate_, std::move(value), &DesktopAppModel::availableUpdateChanged);
}

void DesktopAppModel::setUpdateDialogOpen(bool value) {
    store(updateDialogOpen_, std::move(value), &DesktopAppModel::updateDialogOpenChanged);
}

void DesktopAppModel::setUpdateInstallState(UpdateInstallState value) {
    store(updateInstallState_, std::move(value), &DesktopAppModel::updateInstallStateChanged);
}

void DesktopAppModel::setIsCheckingUpdates(bool value) {
    store(isCheckingUpdates_, std::move(value), &DesktopAppModel::isCheckingUpdatesChanged);
}

void DesktopAppModel::setIsSigningIn(bool value) {
    store(isSigningIn_, std::move(value), &DesktopAppModel::isSigningInChanged);
}

void DesktopAppModel::setIsConnectingMailbox(bool value) {
    store(isConnectingMailbox_, std::move(value), &DesktopAppModel::isConnectingMailboxChanged);
}

void DesktopAppModel::setIsLoadingMailbox(bool value) {
    store(isLoadingMailbox_, std::move(value), &DesktopAppModel::isLoadingMailboxChanged);
}

void DesktopAppModel::setIsLoadingMoreSearchResults(bool value) {
    store(isLoadingMoreSearchResults_, std::move(value),
          &DesktopAppModel::isLoadingMoreSearchResultsChanged);
}

void DesktopAppModel::setRemoteImagesEnabledMessageIDs(QSet<QString> value) {
    store(remoteImagesEnabledMessageIDs_, std::move(value),
          &DesktopAppModel::remoteImagesEnabledMessageIDsChanged);
}

// The hidden identifiers and the overrides are among the inputs the derived thread list is worked
// out from.
void DesktopAppModel::setHiddenThreadIDs(QSet<QString> value) {
    store(hiddenThreadIDs_, std::move(value), &DesktopAppModel::hiddenThreadIDsChanged);
}

void DesktopAppModel::setThreadOverrides(QHash<QString, ThreadSummary> value) {
    store(threadOverrides_, std::move(value), &DesktopAppModel::threadOverridesChanged);
}

} // namespace kestrevale
