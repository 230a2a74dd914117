#pragma once

#include "app_model/ActionPromptKind.h"
#include "app_model/ActionPromptOption.h"
#include "app_model/BackendWorkNumbers.h"
#include "app_model/CommandCatalog.h"
#include "app_model/DerivedThreadList.h"
#include "app_model/DesktopAppModelServices.h"
#include "app_model/DraftBuilder.h"
#include "app_model/DraftLine.h"
#include "app_model/EndedDrafts.h"
#include "app_model/TaskToken.h"
#include "app_model/ThreadActionLine.h"
#include "app_model/ThreadShownStates.h"
#include "app_model/UnsavedDraftFile.h"
#include "model/DesktopEnvironment.h"
#include "model/DesktopUpdateInfo.h"
#include "model/Draft.h"
#include "model/LinkedAccount.h"
#include "model/MailboxLabel.h"
#include "model/MailboxView.h"
#include "model/ShortcutCommand.h"
#include "model/SupabaseSession.h"
#include "model/ThreadMessage.h"
#include "model/ThreadSummary.h"
#include "model/UndoState.h"
#include "model/WorkspaceEnumerations.h"
#include "rendering/RenderedMessageBody.h"
#include "services/realtime/RealtimeInvalidationSubscription.h"
#include "services/rest/MessageKey.h"
#include "services/rest/ThreadStateWriteRow.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QSettings;

namespace kestrevale {

class AuthStateStream;
class ControlPlaneClient;
class MessageBodyRenderService;
class NativeWebAuthenticationSession;
class SecretStore;
class SparkleUpdater;
class SupabaseClient;
class WindowFocusCoordinator;
struct ScheduleActionRequest;

// The one object that holds the application's state and carries out every user action. Views
// read it through its getters and follow its ...Changed signals, each emitted after the store and
// only when the value changed. Lives on the GUI thread; nothing in it is locked.
//
// The class is defined by concern: state and construction here, sign-in and session in
// DesktopAppModel_Session.cpp, mailbox loading and realtime in DesktopAppModel_Refresh.cpp,
// update checks in DesktopAppModel_Updates.cpp, focus, overlays and Escape in
// DesktopAppModel_Focus.cpp, the derived thread list in DesktopAppModel_ThreadList.cpp, selection
// and mailbox views in DesktopAppModel_Navigation.cpp, search in DesktopAppModel_Search.cpp (the
// keys that wait for its results in DesktopAppModel_SearchKeys.cpp) and the UI-test automation
// state in DesktopAppModel_Automation.cpp. Triage: thread mutations in
// DesktopAppModel_Triage.cpp, undo in DesktopAppModel_Undo.cpp, snooze, labels and pins in
// DesktopAppModel_Snooze.cpp, _Labels.cpp and _Pins.cpp, the per-thread state rows in
// DesktopAppModel_ThreadState.cpp. The composer: opening drafts in DesktopAppModel_Compose.cpp,
// editing and discarding them in DesktopAppModel_Drafts.cpp, sending in DesktopAppModel_Send.cpp,
// each draft's ordered, durable line of backend work in DesktopAppModel_DraftLines.cpp,
// AI assist and calendar events in DesktopAppModel_Assist.cpp and the reader's bodies in
// DesktopAppModel_Bodies.cpp. The command surfaces: the command catalog in
// DesktopAppModel_Catalog.cpp (its fixed rows in CommandCatalog.cpp), the palette in
// DesktopAppModel_Palette.cpp and the action prompts in DesktopAppModel_Prompts.cpp.
class DesktopAppModel final : public QObject {
    Q_OBJECT

public:
    using Clock = DesktopAppModelServices::Clock;
    using UrlOpener = DesktopAppModelServices::UrlOpener;
    using Durations = DesktopAppModelDurations;
    using Services = DesktopAppModelServices;

    // Weak reference held by every task the model starts: false once the model is being
    // destroyed, so a task that resumes during or after the destruction ends without effect.
    class Alive {
    public:
        explicit Alive(DesktopAppModel *model) : model_(model), token_(model->alive_) {}
        explicit operator bool() const { return model_ && !token_.expired(); }
        DesktopAppModel *operator->() const { return model_.data(); }

    private:
        QPointer<DesktopAppModel> model_;
        std::weak_ptr<int> token_;
    };

    static constexpr const char *navRailExpandedKey = "desktopMailboxRailExpanded";
    static constexpr const char *verboseAuthKey = "KESTREVALE_VERBOSE_AUTH";
    static constexpr const char *verboseShortcutsKey = "KESTREVALE_VERBOSE_SHORTCUTS";
    static constexpr const char *forceSignedOutKey = "KESTREVALE_FORCE_SIGNED_OUT";

    explicit DesktopAppModel(DesktopEnvironment environment, Services services = {},
                             QObject *parent = nullptr);
    ~DesktopAppModel() override;

    // --- Published state --------------------------------------------------------------------
    bool authResolved() const { return authResolved_; }
    const std::optional<SupabaseSession> &session() const { return session_; }
    const QList<LinkedAccount> &accounts() const { return accounts_; }
    const QList<Draft> &drafts() const { return drafts_; }
    const QList<MailboxLabel> &mailboxLabels() const { return mailboxLabels_; }
    const QHash<QString, QList<ThreadMessage>> &messagesByThread() const {
        return messagesByThread_;
    }
    const QList<ThreadSummary> &threads() const { return threads_; }
    const QString &selectedAccountID() const { return selectedAccountID_; }
    const MailboxView &selectedMailboxView() const { return selectedMailboxView_; }
    const std::optional<QString> &selectedThreadID() const { return selectedThreadID_; }
    const std::optional<QString> &openThreadID() const { return openThreadID_; }
    const QString &searchQuery() const { return searchQuery_; }
    const std::optional<QList<ThreadSummary>> &searchResults() const { return searchResults_; }
    const std::optional<QString> &searchNextCursor() const { return searchNextCursor_; }
    bool commandPaletteOpen() const { return commandPaletteOpen_; }
    const QString &commandQuery() const { return commandQuery_; }
    const std::optional<QString> &activeCommandID() const { return activeCommandID_; }
    DesktopMode mode() const { return mode_; }
    FocusedZone focusedZone() const { return focusedZone_; }
    bool navRailExpanded() const { return navRailExpanded_; }
    bool mailboxLabelsExpanded() const { return mailboxLabelsExpanded_; }
    const std::optional<Draft> &composerDraft() const { return composerDraft_; }
    // The composer's draft is being sent: from the press until the send's answer it takes no
    // change (its text goes as it stood at the press).
    bool composerSending() const { return composerSending_; }
    const QString &composerSelectionText() const { return composerSelectionText_; }
    bool schedulePanelOpen() const { return schedulePanelOpen_; }
    const QString &scheduleInput() const { return scheduleInput_; }
    const std::optional<QString> &schedulePreview() const { return schedulePreview_; }
    const QString &statusMessage() const { return statusMessage_; }
    const std::optional<UndoState> &undoState() const { return undoState_; }
    // The server work under way for one conversation, in the order it goes out; null when
    // there is none.
    const ThreadActionLine *threadActionLine(const QString &threadID) const {
        return threadLines_.line(threadID);
    }
    // How many conversations the model keeps a state of its own for, over what the list
    // loaded: actions waiting, or answers that a read still out, or the next one, must not
    // undo.
    qsizetype heldConversationCount() const { return shownThreads_.size(); }
    const std::optional<ActionPromptKind> &actionPromptKind() const { return actionPromptKind_; }
    const QString &actionPromptQuery() const { return actionPromptQuery_; }
    const std::optional<QString> &actionPromptTargetThreadID() const {
        return actionPromptTargetThreadID_;
    }
    const std::optional<QString> &activeActionPromptOptionID() const {
        return activeActionPromptOptionID_;
    }
    const std::optional<DesktopFocusTarget> &activeFocusTarget() const {
        return activeFocusTarget_;
    }
    const QString &automationLastKeyEventState() const { return automationLastKeyEventState_; }
    const QString &automationLastKeyRouteState() const { return automationLastKeyRouteState_; }
    const QString &automationRecentEventsState() const { return automationRecentEventsState_; }
    const std::optional<DesktopUpdateInfo> &availableUpdate() const { return availableUpdate_; }
    bool updateDialogOpen() const { return updateDialogOpen_; }
    UpdateInstallState updateInstallState() const { return updateInstallState_; }
    bool isCheckingUpdates() const { return isCheckingUpdates_; }
    bool isSigningIn() const { return isSigningIn_; }
    bool isConnectingMailbox() const { return isConnectingMailbox_; }
    bool isLoadingMailbox() const { return isLoadingMailbox_; }
    bool isLoadingMoreSearchResults() const { return isLoadingMoreSearchResults_; }
    // Threads whose read of their messages stopped at a page that failed: what arrived stays,
    // the rest waits for the user to try again.
    const QSet<QString> &incompleteMessageThreadIDs() const { return incompleteMessageThreadIDs_; }
    const QSet<QString> &remoteImagesEnabledMessageIDs() const {
        return remoteImagesEnabledMessageIDs_;
    }
    const QSet<QString> &hiddenThreadIDs() const { return hiddenThreadIDs_; }
    const QHash<QString, ThreadSummary> &threadOverrides() const { return threadOverrides_; }

    // Each stores the value and, when it differs from the one held, emits its ...Changed signal.
    // The model's operations go through them; views use only those of the inputs they bind.
    void setAuthResolved(bool value);
    void setSession(std::optional<SupabaseSession> value);
    void setAccounts(QList<LinkedAccount> value);
    void setDrafts(QList<Draft> value);
    void setMailboxLabels(QList<MailboxLabel> value);
    void setMessagesByThread(QHash<QString, QList<ThreadMessage>> value);
    void setThreads(QList<ThreadSummary> value);
    void setSelectedAccountID(QString value);
    void setSelectedMailboxView(MailboxView value);
    void setSelectedThreadID(std::optional<QString> value);
    void setOpenThreadID(std::optional<QString> value);
    void setSearchQuery(QString value);
    void setSearchResults(std::optional<QList<ThreadSummary>> value);
    void setSearchNextCursor(std::optional<QString> value);
    void setCommandPaletteOpen(bool value);
    void setCommandQuery(QString value);
    void setActiveCommandID(std::optional<QString> value);
    void setMode(DesktopMode value);
    void setFocusedZone(FocusedZone value);
    void setNavRailExpanded(bool value);
    void setMailboxLabelsExpanded(bool value);
    void setComposerDraft(std::optional<Draft> value);
    void setComposerSelectionText(QString value);
    void setSchedulePanelOpen(bool value);
    void setScheduleInput(QString value);
    void setSchedulePreview(std::optional<QString> value);
    void setStatusMessage(QString value);
    void setUndoState(std::optional<UndoState> value);
    void setActionPromptKind(std::optional<ActionPromptKind> value);
    void setActionPromptQuery(QString value);
    void setActionPromptTargetThreadID(std::optional<QString> value);
    void setActiveActionPromptOptionID(std::optional<QString> value);
    void setActiveFocusTarget(std::optional<DesktopFocusTarget> value);
    void setAutomationLastKeyEventState(QString value);
    void setAutomationLastKeyRouteState(QString value);
    void setAutomationRecentEventsState(QString value);
    void setAvailableUpdate(std::optional<DesktopUpdateInfo> value);
    void setUpdateDialogOpen(bool value);
    void setUpdateInstallState(UpdateInstallState value);
    void setIsCheckingUpdates(bool value);
    void setIsSigningIn(bool value);
    void setIsConnectingMailbox(bool value);
    void setIsLoadingMailbox(bool value);
    void setIsLoadingMoreSearchResults(bool value);
    void setRemoteImagesEnabledMessageIDs(QSet<QString> value);
    void setHiddenThreadIDs(QSet<QString> value);
    void setThreadOverrides(QHash<QString, ThreadSummary> value);

    // --- Plain state -------------------------------------------------------------------------
    const DesktopEnvironment &environment() const { return environment_; }
    SupabaseClient &supabaseClient() const { return *supabaseClient_; }
    ControlPlaneClient &controlPlaneClient() const { return *controlPlaneClient_; }
    MessageBodyRenderService &messageBodyRenderService() const {
        return *messageBodyRenderService_;
    }
    SparkleUpdater &sparkleUpdater() const { return *sparkleUpdater_; }
    NativeWebAuthenticationSession &webAuthentication() const { return *webAuthentication_; }
    QSettings &userDefaults() const { return *userDefaults_; }
    bool authDebugLoggingEnabled() const { return authDebugLoggingEnabled_; }
    WindowFocusCoordinator &focusCoordinator() const { return *focusCoordinator_; }
    const std::optional<TaskToken> &authStateTask() const { return authStateTask_; }
    const std::optional<TaskToken> &searchTask() const { return searchTask_; }
    const std::optional<TaskToken> &undoTask() const { return undoTask_; }
    const std::optional<RealtimeInvalidationSubscription> &realtimeSubscription() const {
        return realtimeSubscription_;
    }
    std::optional<DesktopFocusTarget> overlayReturnFocusZone() const {
        return overlayReturnFocusZone_;
    }
    const QStringList &automationRecentEventsBuffer() const {
        return automationRecentEventsBuffer_;
    }
    const Durations &durations() const { return durations_; }
    QDateTime now() const { return clock_(); }

    // True outside UI-test mode when the backend is configured and nobody is signed in.
    bool requiresAuthentication() const;

    // --- State and lifecycle -----------------------------------------------------------------
    // Recomputes `mode` from the open overlays, composer and reader.
    void updateDerivedModeState();
    // Installs a complete data set, each list replaced as a whole, then reconciles the selection.
    void applyMailboxData(QList<LinkedAccount> accounts, QList<Draft> drafts,
                          QHash<QString, QList<ThreadMessage>> messagesByThread,
                          QList<ThreadSummary> threads);
    // Puts the model into the UI-test scenario's starting state.
    void loadUITestScenario();
    // One line of the sign-in trace, written only with verbose auth logging on.
    void authLog(const QString &message) const;

    // --- Thread list -------------------------------------------------------------------------
    // The threads the list shows, in list order: search results (while the query is not blank
    // and a result is held) or the loaded threads, overrides laid over them, hidden threads,
    // other accounts, snoozed threads (outside the reminders) and other views left out; pinned
    // first, then newest first. Derived once per change of those inputs, announced by
    // visibleThreadsChanged(), and cheap to read as often as needed.
    const QList<ThreadSummary> &visibleThreads() const;
    // The same rows, each referring to its record: what the window reads, as it copies nothing.
    const SharedThreadRows &visibleThreadRows() const;
    // Bumped whenever visibleThreads() changes; lets other caches tell whether theirs is current.
    quint64 visibleThreadsRevision() const;
    // How visibleThreads() became what it is from the list of `revision`, when that list is the
    // one just before and only a few rows left or arrived; none otherwise (compare the lists).
    const ThreadListEdit *visibleThreadsEditSince(quint64 revision) const;
    // The place of the first visible thread with that identifier, found without a scan.
    std::optional<qsizetype> visibleThreadIndex(const QString &id) const;
    // The search results or the loaded threads with the overrides laid over them (a copy).
    QList<ThreadSummary> baseThreads() const;
    // The first thread of baseThreads() with that identifier, found without a scan.
    std::optional<ThreadSummary> baseThread(const QString &id) const;
    bool isThreadVisible(const ThreadSummary &thread) const;
    bool isThreadInView(const ThreadSummary &thread, const MailboxView &view) const;
    // The selected thread, else the first visible one.
    std::optional<ThreadSummary> selectedThread() const;
    std::optional<ThreadSummary> openThread() const;
    // The thread as the model holds it: the open one as the reader shows it, else the loaded one.
    std::optional<ThreadSummary> threadByID(const QString &id) const;
    // The loaded messages of the open, else the selected, thread; empty until they are loaded.
    QList<ThreadMessage> openThreadMessages() const;

    // While one is alive, changes to the thread list's inputs are derived and announced once,
    // when the last one ends, instead of after each change. Operations that change several
    // inputs together hold one.
    class ThreadListBatch {
    public:
        explicit ThreadListBatch(DesktopAppModel &model);
        ~ThreadListBatch();
        ThreadListBatch(const ThreadListBatch &) = delete;
        ThreadListBatch &operator=(const ThreadListBatch &) = delete;

    private:
        DesktopAppModel &model_;
    };

    // --- Selection and mailbox views ---------------------------------------------------------
    // Keeps the selection and the open thread inside the threads now shown.
    void reconcileSelection();
    // Selects a thread (none clears); an open reader follows unless a draft is in the composer.
    void setSelectedThread(std::optional<QString> id);
    // Moves the selection `delta` places in the visible list, stopping at either end.
    void moveSelection(int delta);
    void openSelectedThread();
    // Closes the reader, the composer and the send-later panel; the list keeps its selection.
    void returnToInbox();
    void selectMailboxView(const MailboxView &view);
    // One linked account's identifier, or "all".
    void selectAccount(const QString &accountID);
    void focusSearch();
    void hideMailboxRail();
    void revealMailboxRail();
    // Loads the open (else selected) thread's messages the first time it is shown, a page at a
    // time, each page shown as it arrives; a read that stopped at a failed page goes on from
    // that page.
    QCoro::Task<> loadThreadMessagesIfNeeded();
    // The user's "try again" after a page failed: goes on reading the open thread's messages.
    void retryThreadMessages();
    // Conversations read, besides the one shown, stay for when they are shown again: the most
    // recently shown first, at most this many and this many messages together (the one shown
    // just before stays whole whatever its length). The others keep only their newest messages
    // and are read again when shown.
    static constexpr qsizetype keptConversations = 3;
    static constexpr qsizetype keptConversationMessages = 5000;
    static constexpr qsizetype newestMessagesOfConversationsLeft = 20;
    // Whether the thread's conversation is shown as the backend holds it: its read ended with a
    // pass that found nothing changed, and nothing said it changed since.
    bool isConversationComplete(const QString &threadID) const {
        const auto read = conversationReads_.constFind(threadID);
        return read != conversationReads_.cend() && read->complete;
    }
    // Messages asked for per read of a thread's conversation.
    static constexpr qint64 threadMessagesPageSize = 100;
    // Shows a page of a thread's conversation as its pass of pages brings it: the page is what
    // the conversation holds after the last message read up to the page's last one (to its
    // end when the page is short), so the messages shown in that stretch that it lacks are
    // gone, and the messages shown after it stay for the next pages. It costs as much as the
    // page and the messages no page has reached yet, never as much as the conversation: the
    // pages before it are neither copied nor looked at.
    void showMessagesPage(const QString &threadID, QList<ThreadMessage> page);
    // How many messages the pages shown so far have looked at or moved, all threads together.
    qint64 messagesTouchedByPages() const { return messagesTouchedByPages_; }
    static QString mailboxViewStatusMessage(const MailboxView &view);

    // --- Search ------------------------------------------------------------------------------
    // The search field's text: kept as typed; one search starts once typing pauses.
    void updateSearchQuery(const QString &text);
    // Searches for `query` from `cursor` (the first page when absent), replacing the results or
    // appending to them: on the backend when signed in, else over the loaded threads. A reply
    // that arrives after a newer search started, or for an ended session, is dropped.
    QCoro::Task<> performSearch(QString query, std::optional<QString> cursor, bool append);
    // "Load more results": the next page of the current search.
    QCoro::Task<> loadMoreSearchResults();
    // The keyboard left the search field (Escape, Return, Tab or a click): the search typed
    // there starts now rather than after the pause; one that failed goes again.
    void searchTypedQueryNow();
    // The list does not show the results of the query the user typed yet: the pause before the
    // search, or its answer, is still to come.
    bool typedSearchPending() const;
    // How many keys of the list wait for the typed search's results.
    qsizetype keysWaitingForSearch() const { return keysBehindSearch_.size(); }
    // Why the search of the query the user typed failed, while the field still holds that query
    // over rows that are not its results (until the user searches again or clears the field).
    std::optional<QString> typedSearchFailure() const;

    // --- Focus, overlays and Escape ------------------------------------------------------------
    void handleFocusChange(std::optional<DesktopFocusTarget> target);
    void requestFocus(DesktopFocusTarget target);
    // The composer's body while a draft is open, else the thread list.
    DesktopFocusTarget defaultFocusTarget() const;
    // Where the keys belong when nothing else claims them: the reader while a conversation is
    // open, else the thread list.
    FocusedZone homeZone() const;
    // An overlay (the palette or a prompt) opens: remembers where focus goes back to. When a
    // control that is none of the targets has the keyboard (a button, a rail row, the reader),
    // nothing is remembered: the window's keyboard owner gives the keyboard back to it.
    void rememberOverlayReturnFocus();
    // An overlay closes with focus hand-back: asks for the remembered target and forgets it; for
    // a control, only the zone goes back, and the view hands the keyboard to the control.
    void restoreOverlayReturnFocus();
    void closeCommandPalette(bool restoreFocus);
    void closeActionPrompt(bool restoreFocus);
    // Closes the composer; the draft stays in `drafts`, as last saved.
    void closeComposer();
    // Closes the composer whose send was answered.
    void closeSentComposer();
    // What an outside change (a read, a notice, an answer) does with the keyboard once it closed
    // a surface (`closed`): it goes to `target` only when it was in that surface or nowhere. A
    // field, prompt, palette or composer holding it keeps it; an overlay that would go back to
    // the closed surface goes back to `target` instead.
    void handBackFocus(std::initializer_list<FocusedZone> closed, DesktopFocusTarget target);
    // The conversation is still at hand: in the list now shown, or open in the reader.
    bool isThreadAtHand(const QString &threadID) const;
    // Why a prompt or the palette did nothing: its conversation went while it was open.
    static QString conversationGoneText();
    // The command acts on the open or selected conversation.
    static bool actsOnConversation(ShortcutCommandID id);
    // The reader shows a conversation the lists no longer hold in this view (a reply keeps it).
    bool isOpenThreadOutOfView() const;
    // Closes the innermost surface: prompt, palette, composer, reader, rail; else focuses the list.
    void handleEscape();

    // --- Automation (UI-test mode) -------------------------------------------------------------
    // Keeps the last 40 automation events; the caller checks for UI-test mode.
    void recordAutomationEvent(const QString &event);
    // In UI-test mode: the event becomes the last key route and is recorded; otherwise nothing.
    void recordAutomationRoute(const QString &event);
    // In UI-test mode: what the key router saw, before it resolved it; otherwise nothing.
    void recordObservedKeyEvent(const QString &event);
    // The probe values. The mailbox state reads the sign-in state in every mode; the others
    // read "none" outside UI-test mode.
    QString automationFocusState() const;
    QString automationMailboxState() const;
    QString automationOverlayState() const;
    QString automationCommandQuery() const;

    // --- Triage --------------------------------------------------------------------------------
    // Every triage action changes the thread on screen at once, then asks the server. What a
    // thread shows is what Gmail last confirmed of it with its actions still waiting applied on
    // top, in order: the server's answer becomes the confirmed state, and a failure takes only
    // that action out. The actions never throw; their outcome is in the status line.
    //
    // The operation on the open, else the selected, thread; records the undo.
    QCoro::Task<> mutateThread(ThreadMutationOperation operation);
    // Mark read while the thread has unread messages, else mark unread.
    QCoro::Task<> toggleRead();
    // Unstar a starred thread, else star it.
    QCoro::Task<> toggleStar();
    // Closes the reader (and its reply) when it shows that thread.
    void closeReaderIfShowing(const QString &threadID);
    // The visible list as it stood before a thread left it, and that thread's first place in
    // it. Taking it costs no copy of the list: the rows are the ones the list already shares.
    struct ListNeighbours {
        QString threadID;
        SharedThreadRows rows;
        // None when the thread was not listed.
        std::optional<qsizetype> position;
        // The hidden threads of that moment, none of which the list held.
        QSet<QString> hidden;
    };
    ListNeighbours listNeighbours(const QString &threadID) const;
    // Selects the thread that takes the hidden one's place: of the list as it stood, without
    // that thread and without every thread hidden now, the one at its place, else the last.
    void advanceSelection(const ListNeighbours &neighbours);

    // --- Undo ----------------------------------------------------------------------------------
    // Takes back the last mutation, snooze or pin: locally at once, then on the server.
    QCoro::Task<> undoLastAction();

    // --- Snooze --------------------------------------------------------------------------------
    // The thread an open action prompt acts on, hidden or not.
    std::optional<ThreadSummary> actionPromptTargetThread() const;
    // Snoozes the prompt's target (else the open, else the selected, thread) until the time the
    // phrase names; a blank phrase means "In 1 hour".
    QCoro::Task<> snoozeThread(QString phrase);

    // --- Labels and moves ----------------------------------------------------------------------
    // The label prompt's choice: removes the label when the thread has it, else adds it.
    QCoro::Task<> applyLabelFromPrompt(MailboxLabel label);
    // Adds, removes or moves to the label on the open prompt's conversation, else on the open,
    // else the selected, thread.
    QCoro::Task<> applyLabel(MailboxLabel label, ThreadLabelMutationOperation operation);

    // --- Pins ----------------------------------------------------------------------------------
    QCoro::Task<> togglePin();

    // --- Thread state --------------------------------------------------------------------------
    // After fresh threads are installed by a read that began at `readBegan`: each conversation
    // acted on takes its row as what Gmail confirmed, unless an answer acknowledged since then
    // confirmed something newer, and shows its waiting actions on top. The caller reconciles the
    // selection once it has installed everything else.
    void readBackShownThreads(quint64 readBegan);

    // --- Session -----------------------------------------------------------------------------
    // The start-up: the first operation after construction; later calls do nothing.
    QCoro::Task<> bootstrap();
    // Ends what the model runs on its own, for its owner to await before destroying it: the
    // undo's expiry, a pending search, the auth observation and the realtime subscription (its
    // channels left on the server). A model destroyed without it leaves the realtime teardown
    // running on its own.
    QCoro::Task<> shutDown();
    void startAuthStateObservation();
    void signIn();
    // Ends a sign-in (or mailbox connection) that waits for the browser.
    void cancelSignIn();
    void signOut();
    // Every URL the app is handed: a browser flow that waits for it takes it first.
    void handleDeepLink(const QString &url);
    void connectMailbox();
    // The session, renewed when expired; none without one. A failed lookup says why in the
    // status line and signs out only when the auth service ended the session.
    QCoro::Task<std::optional<SupabaseSession>> currentSession();

    // --- Refresh and realtime ----------------------------------------------------------------
    QCoro::Task<> refreshMailbox();
    QCoro::Task<QList<MailboxLabel>> loadMailboxLabels(SupabaseSession session);
    QCoro::Task<> startRealtime();
    QCoro::Task<> stopRealtime();
    // The display name of a linked account for labels and prompts: its display name, else its
    // address, else "Mailbox" when no such account is loaded.
    QString accountDisplayName(const QString &accountID) const;

    // --- Updates -----------------------------------------------------------------------------
    // The key that checks for updates, and shows a release found earlier whose dialog did not
    // open because the user had gone on to type somewhere.
    static QKeySequence checkForUpdatesKey();
    // A release already found and not yet shown or put away is shown at once; otherwise the
    // release feed is asked. The dialog the answer brings up opens only while the keyboard is
    // where it was as the check began; else the status line tells of the release and its key.
    QCoro::Task<> checkForUpdates(bool userInitiated);
    void dismissUpdateDialog();
    void installAvailableUpdate();

    // --- Compose -----------------------------------------------------------------------------
    // Open the composer on a reply, reply-all or forward of the open (else selected) thread: the
    // draft the model holds for it, else a new one.
    void openReply();
    void openReplyAll();
    void openForward();
    void newMessage();
    // The account a new message is written from: the selected one, else the first in order.
    std::optional<QString> composeAccountID() const;
    // The builders read the model's state and change nothing.
    Draft makeReplyDraft(const ThreadSummary &thread, bool replyAll) const;
    Draft makeForwardDraft(const ThreadSummary &thread) const;
    Draft makeComposeDraft(const QString &linkedAccountID) const;

    // --- Drafts ------------------------------------------------------------------------------
    // Replaces the stored version with the same id in place, else puts the draft first.
    void upsertLocalDraft(const Draft &draft);
    // The composer's edit: shown, stored locally and, when signed in, saved on the backend. Saves
    // of one draft go out one at a time and the newest text always lands last.
    void editComposerDraft(Draft draft);
    // The composer's selection; the draft itself is neither stored nor saved.
    void updateComposerDraft(std::optional<qint64> selectionStart,
                             std::optional<qint64> selectionEnd, QString selectionText);
    // Throws away the open draft of any kind, here and on the backend, for good.
    void discardComposer();
    // The backend work of a draft not acknowledged yet (or ended while a read begun before its
    // end may still answer); none when the backend holds all of it.
    const DraftLine *draftLine(const QString &id) const;
    // The backend's drafts with the local copies of those it has not received yet.
    // `read` is the number the read of `backend` began with: saves acknowledged since may be
    // missing from it.
    QList<Draft> withUnsavedDrafts(QList<Draft> backend, BackendWorkNumbers::Number read);

    // --- Send --------------------------------------------------------------------------------
    // Schedules the open draft for the time in `scheduleInput`.
    QCoro::Task<> scheduleDraft();
    // Sends the open draft as it stands at the press, once that text is on the backend. A
    // second press while it is on its way does nothing.
    QCoro::Task<> sendNow();
    // From the press until the send's answer (or the verdict on a lost one).
    bool isSending(const QString &draftID) const;

    // --- AI assist and calendar events ---------------------------------------------------------
    // Replaces the open draft's body with the control plane's rewrite of it.
    QCoro::Task<> runAIAssist();
    // Creates a meeting about the open (else selected) thread and opens its page.
    QCoro::Task<> createCalendarEvent();

    // --- Message bodies ----------------------------------------------------------------------
    // What the reader shows for one message; remote images load only for messages the user
    // allowed. Never fails.
    QCoro::Task<RenderedMessageBody> renderedBody(ThreadMessage message);
    // The reader's "Load remote images": lasts until sign-out.
    void allowRemoteImages(const QString &messageID);

    // --- Command catalog -----------------------------------------------------------------------
    // Every command of the keys and the palette, in catalog order: the fixed commands, then one
    // account switch for each of the first nine accounts. Built again only after a change of a
    // title's or an account row's inputs, so the key router may ask at every press; availability
    // and handlers look at the model whenever they are called and hold it weakly.
    const QList<ShortcutCommand> &commands() const;
    // What the key router is given: the commands that route through it (all of them).
    const QList<ShortcutCommand> &eventMonitorCommands() const;
    // Whether a rule of the catalog admits its command now.
    ShortcutAvailability commandAvailability(CommandAvailabilityRule rule) const;
    // The catalog's command with that identifier; null when there is none. Valid until the
    // catalog is built again.
    const ShortcutCommand *catalogCommand(ShortcutCommandID id) const;

    // --- Command palette -----------------------------------------------------------------------
    // The available palette commands whose title, else search text, contains the trimmed,
    // lower-cased query, in catalog order.
    QList<ShortcutCommand> filteredCommands() const;
    void openCommandPalette();
    // Moves the highlight `delta` rows, stopping at either end.
    void moveActiveCommand(int delta);
    // Keeps a highlight the user moved to while its command is still listed; otherwise the
    // highlight is on the first command, the one Return should run.
    void syncActiveCommandToQuery();
    // Closes the palette, giving focus back, and runs the highlighted command if it still can.
    void runActiveCommand();
    // The same for the command with `id`, however the user chose it in the palette (Return on
    // the highlight, a click on a row).
    void runPaletteCommand(const std::optional<QString> &id);

    // --- Action prompts ------------------------------------------------------------------------
    // Opens (or reopens) a prompt; an open palette closes without taking focus back.
    void openActionPrompt(ActionPromptKind kind);
    // The open prompt's rows for the current query.
    QList<ActionPromptOption> actionPromptOptions() const;
    // The labels a label prompt offers, in label order: for going to a label those of the
    // selected account (or all), else those of the prompt's conversation's account.
    QList<MailboxLabel> labelPromptOptions() const;
    // The highlighted row, else the first; none when nothing is listed.
    std::optional<ActionPromptOption> activeActionPromptOption() const;
    // The label of the highlighted row of a label prompt.
    std::optional<MailboxLabel> activeActionPromptLabel() const;
    // What a submit uses: the highlighted row's value, else the trimmed query when not blank.
    std::optional<QString> resolvedActionPromptInput() const;
    void moveActiveActionPromptOption(int delta);
    // Called after each change of the query. A time prompt whose query was typed (neither blank
    // nor the text it opened with) highlights the first stock phrase the query begins, else the
    // typed phrase's own row; otherwise the highlight stays while its row is listed, else it
    // goes to the first row.
    void syncActiveActionPromptOption();
    // Carries out the open prompt's choice; a guard text in the status line when there is none.
    QCoro::Task<> submitActionPrompt();

signals:
    void authResolvedChanged();
    void sessionChanged();
    void accountsChanged();
    void draftsChanged();
    void mailboxLabelsChanged();
    void messagesByThreadChanged();
    void threadsChanged();
    void selectedAccountIDChanged();
    void selectedMailboxViewChanged();
    void selectedThreadIDChanged();
    void openThreadIDChanged();
    void searchQueryChanged();
    void searchResultsChanged();
    void searchNextCursorChanged();
    void commandPaletteOpenChanged();
    void commandQueryChanged();
    void activeCommandIDChanged();
    void modeChanged();
    void focusedZoneChanged();
    void navRailExpandedChanged();
    void mailboxLabelsExpandedChanged();
    void composerDraftChanged();
    void composerSelectionTextChanged();
    void schedulePanelOpenChanged();
    void scheduleInputChanged();
    void schedulePreviewChanged();
    void statusMessageChanged();
    void undoStateChanged();
    void actionPromptKindChanged();
    void actionPromptQueryChanged();
    void actionPromptTargetThreadIDChanged();
    void activeActionPromptOptionIDChanged();
    void activeFocusTargetChanged();
    void automationLastKeyEventStateChanged();
    void automationLastKeyRouteStateChanged();
    void automationRecentEventsStateChanged();
    void availableUpdateChanged();
    void updateDialogOpenChanged();
    void updateInstallStateChanged();
    void isCheckingUpdatesChanged();
    void isSigningInChanged();
    void isConnectingMailboxChanged();
    void isLoadingMailboxChanged();
    void isLoadingMoreSearchResultsChanged();
    void remoteImagesEnabledMessageIDsChanged();
    void incompleteMessageThreadIDsChanged();
    void hiddenThreadIDsChanged();
    void threadOverridesChanged();
    // Derived state.
    void visibleThreadsChanged();
    void composerSendingChanged();

private:
    template <typename T, typename Signal> bool store(T &member, T value, Signal changed) {
        if (member == value)
            return false;
        member = std::move(value);
        emit(this->*changed)();
        return true;
    }

    bool isUITest() const { return environment_.uiTestMode; }
    bool isLive() const;
    QString environmentValue(const char *key) const;

    // Keeps the open conversation as last read before the threads change, while a reply to it
    // is open.
    void holdOpenThread();
    // The open conversation when the reader shows it as held for a reply: the reads no longer
    // hold it.
    std::optional<QString> heldOpenThreadID() const;
    // Clears the composer and its send-later panel, nothing else.
    void dropComposer();

    // Session epochs: bumped whenever the signed-in user changes or signs out, so that work
    // started for one session can tell it must not install its results into the next.
    void installSession(const SupabaseSession &session);
    void dropSession();
    // Clears everything that belongs to the signed-in user's mailbox.
    void resetSessionData();
    // The conversations' lines and shown states belong to their user: a sign-out or a lapse
    // keeps them for that user's return, and another user's sign-in drops them whole.
    void adoptThreadWork(const QString &userID);
    // Empties everything one user's session showed; the session itself stays as it is.
    void clearSessionContent();

    // What a session lookup found: the session, or none, with the reason when the lookup
    // failed. An action takes itself out of its thread's line before the failure is acted on
    // (endFailedLookup), so that still happens in the session the action ran in.
    struct SessionLookup {
        std::optional<SupabaseSession> session;
        std::optional<QString> failure;
        // The auth service ended the session: the failure is a sign-out.
        bool sessionEnded = false;
    };
    QCoro::Task<SessionLookup> lookUpSession();
    // Reports a failed lookup in the status line; drops the session it ended.
    void endFailedLookup(const SessionLookup &lookup);
    QCoro::Task<> runAuthStateObservation(TaskToken token, AuthStateStream *stream);
    QCoro::Task<> runSignIn();
    QCoro::Task<> runDeepLink(QString url);
    QCoro::Task<> runConnectMailbox();
    QCoro::Task<> refreshAfterSignIn();
    static QCoro::Task<> cancelSubscription(RealtimeInvalidationSubscription subscription);
    void handleInvalidation(bool mailbox);
    // Realtime notices: at most one reload runs and at most one more waits behind it.
    void requestRealtimeReload(bool searchAfterwards);
    QCoro::Task<> runRealtimeReloads();
    QCoro::Task<> searchAgainAfterReload();
    QCoro::Task<> runInstallUpdate();
    // Puts the release's dialog away, or keeps it from opening, until the user asks for it by
    // its key; the status line names the release and that key.
    void keepUpdateWaiting();
    // Compose: the reply, reply-all and forward openers share one road.
    enum class ThreadComposerKind { reply, replyAll, forward };
    void openThreadComposer(ThreadComposerKind kind);
    void presentComposer(Draft draft, DesktopFocusTarget focus, const QString &status);
    DraftBuilder::Context draftBuilderContext(const QString &linkedAccountID) const;
    // The stored version of the draft with that id: the composer's, else the list's.
    std::optional<Draft> currentDraftVersion(const QString &id) const;
    // Stores a changed version of a draft wherever the model shows it, and saves it. False when
    // the draft takes no change now (sent, discarded, or being sent).
    bool storeDraftVersion(const Draft &draft);
    // A change of a draft whose send is out is not taken: the send carries the draft as it
    // stood at the press. Says so in the status line and gives true when `draft` changes what
    // the mail holds.
    bool refusesChangeWhileSending(const Draft &draft);
    // The composer's sending state follows the lines and the open draft.
    void syncComposerSending();
    // Stores a version in `drafts` and queues its save.
    void keepDraftVersion(const Draft &draft);
    // Sent or discarded: nothing may bring it back. Asked of the one record of ended drafts
    // (kept in the user's local file) and of the lines still ending.
    bool isDraftGone(const QString &id) const;

    // The drafts' lines (DesktopAppModel_DraftLines.cpp).
    // The line of a draft, made for it when it has none.
    DraftLine &draftLineFor(const Draft &draft);
    // Starts the line's next operation when one may go.
    void advanceDraftLine(const QString &id);
    void advanceDraftLines();
    // `number` names the request; only its own answer concludes the line's front operation.
    QCoro::Task<> runDraftOperation(QString id, DraftOperation operation, Draft draft,
                                    SupabaseSession session, quint64 number);
    void concludeDraftOperation(const QString &id, const DraftOperationResult &result);
    // With no sign-in, the line waits; sends and schedules that never went out are dropped, and
    // the status line says so.
    void parkDraftLine(DraftLine &line);
    // Every line, as the sign-in of their user ends for another user's.
    void parkDraftLines();
    // Reads the backend's drafts, at once and then every recheck, to learn whether a send or
    // schedule whose answer was lost acted: a sent draft leaves the backend, a scheduled one
    // holds its time. `run` tells this read loop from one that replaced it.
    QCoro::Task<> settleLostAnswer(QString id, quint64 run);
    // The control plane will send the draft at `executeAt`: the draft and the composer show it.
    void sayScheduled(const QString &id, const QString &executeAt);
    // Keeps the draft's current version (else `fallback`) with its time and closes the schedule
    // panel on that time; gives back the time as shown.
    QString keepScheduledVersion(const Draft &fallback, const QString &executeAt);
    // Some draft's lost send or schedule is being checked.
    bool isSettlingLostAnswer() const;
    // What the status line says of a save (DesktopAppModel_DraftSaveNotice.cpp): one that stays
    // unanswered or keeps failing is not on the server yet; once a save lands that text goes.
    void sayDraftNotOnServer(const QString &text);
    // Starts the bound of a save just sent; its number leaves `unansweredSaves_` when it answers.
    quint64 watchUnansweredSave();
    void sayDraftSaveLanded();
    void finishSentDraft(const QString &id);
    // The backend acknowledged the draft's send or delete (or a check found it sent): it is
    // recorded as ended, on disk at once.
    void endDraft(const QString &id);
    // Lets go of ended drafts' records the backend no longer holds, and of ended lines no read
    // begun before their end can still answer.
    void pruneEndedDrafts();
    // Nothing of the draft goes until a request of it from before the restart can no longer
    // land: the status line says so.
    void sayDraftHeldByEarlierRequest(const DraftLine &line);
    // The front operation of the line did not land: tries again after a wait that grows with
    // each failed try of this outage, not with each edit.
    void retryDraftLineLater(const QString &id);
    // The backend answered again: lines waiting out an outage go now.
    void resumeWaitingDraftLines();
    // Ends operations that will not run, telling why when there is a reason.
    void dropDraftOperations(const QList<DraftOperation> &dropped, const QString &reason);
    // The operation has ended: whoever waits for it goes on, and a composer whose send it was
    // takes changes again.
    void openDone(const DraftOperation &operation);
    // Queues a send or schedule and waits until it has ended.
    QCoro::Task<> queueAndWait(const Draft &draft, DraftOperation operation);
    // The local file is written within the file delay of now.
    void scheduleDraftFileWrite();
    // Writes every line with unacknowledged work to the user's local file.
    void writeDraftFile(bool reportFailure = true);
    // Takes back the lines kept in the user's local file and resumes them.
    void restoreDraftLines(const QString &userID);
    // Ends every line's work in this run (another user, quit): whoever waits for an operation
    // is let go; the local file keeps the rest, a send pressed and not gone out included, which
    // goes at the same user's next start.
    void releaseDraftLines();
    static QString defaultDataDirectory();

    // Puts an action's edit on top of what the list shows of the thread, at once, and gives the
    // action's number; an edit that takes the thread out of the list also closes its reader and
    // moves the selection on to a neighbour.
    quint64 showEdit(const ThreadSummary &target, ThreadEdit edit,
                     const ListNeighbours &neighbours);
    // One action on a conversation, from the moment its edit shows until it ends: the edit on
    // top of the list and the action's place in the conversation's line. Here alone is an
    // action's end decided, once: its answer confirms it and a refusal withdraws it, whatever
    // the sign-in did meanwhile; an action that goes away without either (its request never
    // left, the sign-in ended before it could, or a path returned early) withdraws as it goes,
    // so no edit of it can stay on top of the conversation. Another user's sign-in has dropped
    // the previous user's edits whole: their answers find nothing left to conclude.
    class ThreadAction {
    public:
        // Joins the conversation's line; the edit numbered `edit` already shows.
        ThreadAction(DesktopAppModel &model, const QString &threadID, quint64 edit, QString name);
        ~ThreadAction();
        ThreadAction(const ThreadAction &) = delete;
        ThreadAction &operator=(const ThreadAction &) = delete;

        // Resumes once the action's request may leave: every earlier action of the
        // conversation has ended, and the sign-in the action was made in still holds. False
        // otherwise: the request never leaves, and the action withdraws.
        QCoro::Task<bool> turn();
        // The answer came: `result` (none: the action's own edit) is what Gmail now holds.
        void confirm(const std::optional<ThreadSummary> &result = std::nullopt);
        // Refused, or never sent: what remains of the line shows.
        void withdraw();
        // Whether the sign-in the action was made in still holds: only then does the status
        // line, which speaks of the sign-in shown, say what became of the action.
        bool sameSignIn() const;
        quint64 edit() const { return edit_; }

    private:
        // Ends the action: the model to conclude it in, or none when there is nothing left to
        // conclude (ended already, the model gone, or the edit dropped with another user's
        // sign-in).
        DesktopAppModel *end();
        // Shows what the conversation's line now makes of it.
        void publish(DesktopAppModel &model) const;

        DesktopAppModel *model_;
        Alive alive_;
        QString threadID_;
        quint64 edit_ = 0;
        quint64 epoch_ = 0;
        // Whose conversations' work it is.
        std::optional<QString> owner_;
        bool ended_ = false;
        ThreadActionLines::Place place_;
    };
    // Lays what the thread's confirmed state and waiting actions make of it over the list.
    void publishShownThread(const QString &threadID);
    // The open, else the selected, thread.
    std::optional<ThreadSummary> triageTarget() const;
    // An open label or move prompt's own conversation (none once it is gone), else the
    // triage target.
    std::optional<ThreadSummary> labelTarget() const;
    void setThreadOverride(const QString &threadID, const ThreadSummary &thread);
    void setThreadHidden(const QString &threadID, bool hidden);
    // Without a session only the demo and UI-test builds keep a local-only change.
    bool keepsLocalChanges() const { return !isLive(); }
    static QString signInAgainText() { return QStringLiteral("You need to sign in again."); }
    // What became of an action's server request, as its undo reads it once its own turn comes.
    struct ActionOutcome {
        // The server may hold the action: its request was answered, or its answer was lost.
        bool acted = false;
        // The action's number in its thread's line, and the thread as the action left it.
        quint64 action = 0;
        ThreadSummary leftAs;
    };
    // `outcome` is filled in by the action the undo takes back.
    void recordUndo(UndoState state, std::shared_ptr<ActionOutcome> outcome = {});
    QCoro::Task<> runUndoExpiry(TaskToken token, UndoState state);
    // Clears the undo only while it is still the one given.
    void dropUndo(const UndoState &state);
    // Clears whatever undo is on offer and ends its expiry.
    void forgetUndo();
    // No session to send an action with: take it back, with its undo when it offers one, and
    // ask for a sign-in, or say why the lookup failed.
    void abandonSignedOutEdit(ThreadAction &action, const SessionLookup &lookup,
                              const std::optional<UndoState> &undo = std::nullopt);
    // One row of "thread_state", upserted for the session's user. Callers hold the thread's
    // place in its line.
    QCoro::Task<> writeThreadState(ThreadStateWriteRow row);

    // The thread list's inputs changed: derive again now, or when the last batch ends.
    void watchThreadListInputs();
    void threadListInputsChanged();
    void settleThreadList();
    void ensureThreadListCurrent() const;
    ThreadListSources threadListSources() const;
    QCoro::Task<> loadAccountLabels(SupabaseSession session, quint64 load);
    QCoro::Task<> runDebouncedSearch(TaskToken token, QString query);
    void searchLoadedThreads(const QString &query);
    // The list shows the results of a search for `query`: when that is the typed query, the
    // keys that waited for them act on them now.
    void typedSearchShown(const QString &query);
    // A search for `query` failed for `reason`: the status line says so and, when it was the
    // typed search, that the keys waiting for it did nothing.
    void typedSearchFailed(const QString &query, const QString &reason);

    // --- Keys behind a typed search ----------------------------------------------------------
    // Every command of the catalog runs through here. One that acts on a conversation or moves
    // the selection, pressed while the typed search has not shown its results, waits for them
    // rather than act on the rows from before: it runs on what they show, in the order pressed,
    // or does nothing once the search fails or keeps it waiting too long, with the status line
    // saying why. After a typed search failed, such a key does nothing and the status line says
    // so. Keys waiting do nothing once the user has moved on before the results (see
    // movedOnFromKeysBehindSearch). Any other command is the user moving on.
    void runCommand(ShortcutCommandID id, const std::function<void()> &handler);
    // A key waiting: its command, and what the command's handler runs.
    struct KeyBehindSearch {
        ShortcutCommandID id;
        std::function<void()> handler;
    };
    // Where the keys of the list act: what the user has in hand, which they leave by moving on.
    struct KeyPlace {
        FocusedZone zone = FocusedZone::threadList;
        MailboxView view;
        QString accountID;
        QString query;
        bool surfaceOpen = false;
        bool operator==(const KeyPlace &) const = default;
    };
    KeyPlace keyPlace() const;
    // Whether the user did anything but press more such keys since the last key waiting: any
    // act by hand the focus coordinator counted (a command by any way, a click, a key that went
    // to a control or a shortcut of the window, typing), or another place (another view,
    // account, query in the search field, surface such as a dialog an answer opened, or part of
    // the window).
    bool movedOnFromKeysBehindSearch() const;
    // The one place keys the user moved on from end: when movedOnFromKeysBehindSearch() says so,
    // drops the keys waiting with the status line saying they did nothing (movedOnText), and
    // returns true. Whatever could be the user moving on (another key, the results, a new query)
    // asks here.
    bool dropKeysBehindSearchMovedOn();
    void runKeysBehindSearch();
    void giveUpKeysBehindSearch(quint64 wait);
    // Forgets the keys waiting; a status `reason` tells the user they did nothing. Only the end
    // of a session, which takes the whole workspace, drops them without one.
    void dropKeysBehindSearch(const std::optional<QString> &reason);
    // What the keys would have done, for the status line.
    QString keysTitle(const QList<KeyBehindSearch> &keys) const;
    // What the status line says of keys the user moved on from.
    QString movedOnText(const QList<KeyBehindSearch> &keys) const;
    void shortcutLog(const QString &line) const;

    // The catalog's titles and account rows follow these inputs.
    void watchCatalogInputs();
    void rebuildCatalog() const;
    ShortcutCommand makeFixedCommand(const CommandCatalogRow &row) const;
    ShortcutCommand makeAccountSwitchCommand(qsizetype position,
                                             const LinkedAccount &account) const;
    static std::function<void()> commandHandler(ShortcutCommandID id, Alive self);
    // The command's handler as the catalog hands it out: through runCommand().
    static std::function<void()> catalogHandler(ShortcutCommandID id, Alive self,
                                                std::function<void()> handler);
    void recordActiveCommand();
    // The catalog changed under an open palette: its highlight follows the list.
    void syncOpenPaletteToCatalog();

    // Published state, in declaration order.
    bool authResolved_ = false;
    std::optional<SupabaseSession> session_;
    QList<LinkedAccount> accounts_;
    QList<Draft> drafts_;
    QList<MailboxLabel> mailboxLabels_;
    QHash<QString, QList<ThreadMessage>> messagesByThread_;
    QList<ThreadSummary> threads_;
    QString selectedAccountID_ = QStringLiteral("all");
    MailboxView selectedMailboxView_ = MailboxView::inbox();
    std::optional<QString> selectedThreadID_;
    std::optional<QString> openThreadID_;
    QString searchQuery_;
    std::optional<QList<ThreadSummary>> searchResults_;
    std::optional<QString> searchNextCursor_;
    bool commandPaletteOpen_ = false;
    QString commandQuery_;
    std::optional<QString> activeCommandID_;
    // The user moved the palette's highlight since it opened.
    bool activeCommandChosen_ = false;
    DesktopMode mode_ = DesktopMode::inbox;
    FocusedZone focusedZone_ = FocusedZone::threadList;
    bool navRailExpanded_ = false;
    bool mailboxLabelsExpanded_ = false;
    std::optional<Draft> composerDraft_;
    bool composerSending_ = false;
    QString composerSelectionText_;
    bool schedulePanelOpen_ = false;
    QString scheduleInput_ = QStringLiteral("Tomorrow 9am");
    std::optional<QString> schedulePreview_;
    QString statusMessage_ = QStringLiteral("Desktop shell ready.");
    std::optional<UndoState> undoState_;
    std::optional<ActionPromptKind> actionPromptKind_;
    QString actionPromptQuery_;
    // The query the open prompt started with; typing away from it moves the highlight.
    QString actionPromptOpeningQuery_;
    std::optional<QString> actionPromptTargetThreadID_;
    std::optional<QString> activeActionPromptOptionID_;
    std::optional<DesktopFocusTarget> activeFocusTarget_;
    QString automationLastKeyEventState_ = QStringLiteral("none");
    QString automationLastKeyRouteState_ = QStringLiteral("none");
    QString automationRecentEventsState_ = QStringLiteral("none");
    std::optional<DesktopUpdateInfo> availableUpdate_;
    bool updateDialogOpen_ = false;
    // A release found while the user was busy elsewhere, not shown yet: the key shows it at once.
    bool updateWaitsToShow_ = false;
    UpdateInstallState updateInstallState_ = UpdateInstallState::idle;
    bool isCheckingUpdates_ = false;
    bool isSigningIn_ = false;
    bool isConnectingMailbox_ = false;
    bool isLoadingMailbox_ = false;
    bool isLoadingMoreSearchResults_ = false;
    QSet<QString> remoteImagesEnabledMessageIDs_;
    QSet<QString> hiddenThreadIDs_;
    QHash<QString, ThreadSummary> threadOverrides_;

    // Plain state.
    DesktopEnvironment environment_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    Durations durations_;
    Clock clock_;
    UrlOpener urlOpener_;
    QProcessEnvironment processEnvironment_;
    // Owned services, made when not given; declared before the pointers that may refer to them.
    std::unique_ptr<QNetworkAccessManager> ownNetwork_;
    // Before the secret store, which keeps its pending removals there.
    std::unique_ptr<QSettings> ownUserDefaults_;
    std::unique_ptr<SecretStore> ownSecretStore_;
    std::unique_ptr<NativeWebAuthenticationSession> ownWebAuthentication_;
    std::unique_ptr<SupabaseClient> ownSupabaseClient_;
    std::unique_ptr<ControlPlaneClient> ownControlPlaneClient_;
    std::unique_ptr<SparkleUpdater> ownSparkleUpdater_;
    NativeWebAuthenticationSession *webAuthentication_ = nullptr;
    SupabaseClient *supabaseClient_ = nullptr;
    ControlPlaneClient *controlPlaneClient_ = nullptr;
    std::unique_ptr<MessageBodyRenderService> messageBodyRenderService_;
    SparkleUpdater *sparkleUpdater_ = nullptr;
    QSettings *userDefaults_ = nullptr;
    bool authDebugLoggingEnabled_ = false;
    std::unique_ptr<WindowFocusCoordinator> focusCoordinator_;
    std::optional<TaskToken> authStateTask_;
    std::optional<TaskToken> searchTask_;
    std::optional<TaskToken> undoTask_;
    std::optional<RealtimeInvalidationSubscription> realtimeSubscription_;
    std::optional<DesktopFocusTarget> overlayReturnFocusZone_;
    // The zone to go back to with the control that had the keyboard as an overlay opened.
    std::optional<FocusedZone> overlayReturnZone_;
    // The zone of the part that control lies in, judged by the control as the overlay opened;
    // none for a control in no part (the title band's buttons), which no outside change closes.
    std::optional<FocusedZone> overlayReturnControlZone_;
    // The conversation the palette was opened for: its commands act on it or on none.
    std::optional<QString> commandPaletteTargetThreadID_;
    // While the palette's command runs: the conversation it acts on, whatever is selected now.
    std::optional<QString> runningCommandThreadID_;
    // The open conversation as last read, for a reply whose conversation left what the reads
    // hold: the reader keeps showing it until the reply is sent, discarded or closed.
    std::optional<ThreadSummary> heldOpenThread_;
    QStringList automationRecentEventsBuffer_;

    // Bookkeeping of the tasks above.
    std::unique_ptr<AuthStateStream> authStateStream_;
    bool bootstrapStarted_ = false;
    quint64 sessionEpoch_ = 0;
    // The user whose mailbox the loaded data belongs to.
    std::optional<QString> dataOwnerUserID_;
    int liveRefreshesRunning_ = 0;
    bool realtimeReloadRunning_ = false;
    bool realtimeReloadQueued_ = false;
    bool realtimeSearchQueued_ = false;
    int updateChecksRunning_ = 0;
    // One line per draft with backend work not acknowledged yet, and per draft sent or
    // discarded while a read begun before its end may still answer (ids are never reused).
    // A map: a line stays where it is while others come and go.
    std::map<QString, DraftLine> draftLines_;
    // The drafts of the lines' user that ended while the backend may still hold their rows.
    EndedDrafts endedDrafts_;
    // Names this run of the program in the local file: a request it sent is one it follows.
    QString runID_;
    // The model's backend work in order, and the copy of each draft whose save was acknowledged
    // while a read that began earlier was still out: that read shows the copy, not its own.
    BackendWorkNumbers backendWork_;
    AcknowledgedCopies<QString, Draft> acknowledgedDrafts_;
    // The requests of each draft still out, whoever's line sent them: the line's next operation
    // waits until they have answered or timed out, so no older write lands after a newer one.
    QHash<QString, int> draftRequestsOut_;
    quint64 draftRequestNumbers_ = 0;
    // Drafts whose Send was pressed while the sign-in is looked up, before their line holds it.
    QSet<QString> sendsAwaitingSignIn_;
    // The read loop settling each draft's lost send.
    QHash<QString, quint64> settleRuns_;
    quint64 settleRunNumbers_ = 0;
    // The timer of each line's retry: a timer whose generation is not the line's any more
    // does nothing.
    QHash<QString, quint64> draftRetryTimers_;
    quint64 draftRetryGenerations_ = 0;
    UnsavedDraftFile unsavedDraftFile_{QString()};
    // A write of the local file is due.
    bool draftFileWriteDue_ = false;
    // The user whose local file the lines were read from, and who owns the lines in memory
    // (signed in, or signed out with the lines parked): only that file is written, so a file
    // not read yet (or kept aside) is never replaced.
    std::optional<QString> draftFileOwner_;
    // Whether a failed write was reported.
    bool draftFileWriteReported_ = false;
    // The status text that says a draft's text is not on the server yet, while it still shows.
    std::optional<quint64> draftNotOnServerStatusRevision_;
    QSet<quint64> unansweredSaves_;
    quint64 savesWatched_ = 0;

    // The derived thread list and what keeps it current.
    mutable DerivedThreadList threadList_;
    mutable bool threadListStale_ = true;
    mutable quint64 threadListRevision_ = 0;
    // How the list of threadListRevision_ - 1 became the current one, when a few rows moved.
    mutable std::optional<ThreadListEdit> threadListEdit_;
    quint64 announcedThreadListRevision_ = 0;
    int threadListBatchDepth_ = 0;
    mutable bool threadListShowsSearch_ = false;
    // Bumped whenever the container changes, so the derivation knows what it may keep.
    quint64 threadsRevision_ = 0;
    quint64 searchResultsRevision_ = 0;
    quint64 threadOverridesRevision_ = 0;
    QSet<QString> draftThreadIDs_;
    // Bumped by every search that replaces the results and by clearing the query: a reply for
    // an older generation is stale.
    quint64 searchGeneration_ = 0;
    // The query the user typed, until the list shows its results: the session it was typed in,
    // whether its search has gone out (the pause is over), and why it failed when it did.
    struct TypedSearch {
        quint64 epoch = 0;
        bool out = false;
        std::optional<QString> failure;
    };
    std::optional<TypedSearch> typedSearch_;
    // The keys waiting for the typed search's results, in the order pressed; where the user was
    // and how many acts the focus coordinator had counted as the last one was pressed; and the
    // number of their wait, which the timer that gives up on them carries.
    QList<KeyBehindSearch> keysBehindSearch_;
    KeyPlace keysBehindSearchPlace_;
    quint64 keysBehindSearchActs_ = 0;
    quint64 keysBehindSearchWait_ = 0;
    // Bumped by every account switch: only the latest switch's labels are shown.
    quint64 accountLabelLoad_ = 0;
    // How far the read of a thread's conversation has come. A read is passes: one of pages of
    // whole messages, each page the messages after the last one read, then, unless that pass
    // read the whole conversation at once, passes of keys only (every message's key, which
    // tells what the conversation holds now), each bringing what it found added and dropping
    // what it found gone, until one found the conversation as shown. An entry the snapshot gave
    // holds only the thread's share of the mailbox's newest messages.
    struct ConversationRead {
        enum class Pass { pages, keys };
        Pass pass = Pass::pages;
        // Pages: the key of the last message read; none before the first page of a read from
        // the start. The thread's shown messages start with the `confirmed` ones the pages
        // brought, in the backend's order; those after them no page of this pass has reached.
        std::optional<MessageKey> after;
        qsizetype confirmed = 0;
        QSet<QString> confirmedIDs;
        // Pages read in this pass, and whether it began at the start of the conversation.
        int pagesRead = 0;
        bool fromStart = true;
        // The conversation changed, or may have, since the current pass began.
        bool changed = false;
        // Which read this is: only the latest read of a thread writes.
        quint64 run = 0;
        bool running = false;
        bool complete = false;
        // The last pass of pages ended before the conversation's end: only its pages are shown.
        bool stoppedShort = false;
    };
    QCoro::Task<> readConversation(QString threadID, quint64 run, quint64 epoch);
    // refreshMailbox(); the sync's reloads leave the shown conversation's check to the notice.
    QCoro::Task<> reloadMailbox(bool checkShownConversation);
    // The thread's conversation is shown now: it goes first among those kept, and the ones past
    // the bounds let go of what they read.
    void keepConversation(const QString &threadID);
    // The conversation may have changed since it was read (a mailbox notice, a refresh, opening
    // it again): it is read on from its last message and its keys checked, at once when it is
    // shown, else when it is shown next.
    void markConversationChanged(const QString &threadID);
    // The conversation is shown again or refreshed: when it was read whole, it is checked.
    void checkConversationReadWhole(const QString &threadID);
    void releaseConversations();
    // Conversations read, the most recently shown last.
    QStringList recentConversations_;
    // Brings the shown messages in line with the keys a pass of keys read (the backend's
    // order); `fetched` holds the messages it found added. True when anything changed.
    bool alignConversation(const QString &threadID, const QList<MessageKey> &keys,
                           const QHash<QString, ThreadMessage> &fetched);
    // The snapshot's newest messages of a thread whose conversation is read: known ones take
    // the snapshot's copy where they stand, others are placed by their key; says whether the
    // conversation has to be read again for what changed.
    bool mergeNewestMessages(const QString &threadID, QList<ThreadMessage> &shown,
                             const QList<ThreadMessage> &newestFirst);
    void setIncompleteMessageThread(const QString &threadID, bool incomplete);
    QHash<QString, ConversationRead> conversationReads_;
    quint64 conversationReadRuns_ = 0;
    qint64 messagesTouchedByPages_ = 0;
    QSet<QString> incompleteMessageThreadIDs_;
    // Bumped by every status text set, so a refresh can tell whether an earlier read's failure
    // is still what the status line shows.
    quint64 statusRevision_ = 0;
    std::optional<quint64> refreshFailureStatusRevision_;
    // The last failed page of a conversation's read, as the status line told of it.
    std::optional<quint64> conversationFailureStatusRevision_;
    QString conversationFailureThreadID_;
    // A failed search's text, and the search it belongs to: once the list no longer shows that
    // search, a successful refresh answers it as it answers a refresh's own failure.
    struct SearchFailure {
        quint64 statusRevision = 0;
        quint64 searchGeneration = 0;
    };
    std::optional<SearchFailure> searchFailure_;
    bool statusShowsStaleReadFailure() const;
    bool verboseShortcutLogging_ = false;

    // The command catalog and the router's share of it, rebuilt on the first read after a
    // change of their inputs.
    mutable QList<ShortcutCommand> catalog_;
    mutable QList<ShortcutCommand> eventMonitorCatalog_;
    mutable bool catalogStale_ = true;

    // What Gmail last confirmed of each conversation acted on, and its actions still waiting.
    ThreadShownStates shownThreads_{backendWork_};
    // The user whose conversations' lines and shown states the model holds.
    std::optional<QString> threadWorkOwner_;
    // The user whose action the undo takes back, and what became of that action's request.
    std::optional<QString> undoOwnerUserID_;
    std::pair<std::optional<UndoState>, std::shared_ptr<ActionOutcome>> undoOutcome_;
    // The undo being carried out: pressed again meanwhile, it does nothing.
    std::optional<UndoState> undoUnderWay_;
    // Each conversation's server work, one request after another in the order made.
    ThreadActionLines threadLines_;
};

} // namespace kestrevale
