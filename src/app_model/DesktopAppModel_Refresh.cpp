#include "app_model/DesktopAppModel.h"

#include "app_model/MailboxLabelOrder.h"
#include "model/ListMailboxLabelsRequest.h"
#include "model/SampleMailboxData.h"
#include "services/DesktopError.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/SupabaseClient.h"

namespace kestrevale {

QCoro::Task<> DesktopAppModel::refreshMailbox() {
    return reloadMailbox(true);
}

QCoro::Task<> DesktopAppModel::reloadMailbox(bool checkShownConversation) {
    if (isUITest()) {
        loadUITestScenario();
        co_return;
    }
    const Alive self(this);
    const std::optional<SupabaseSession> current = co_await currentSession();
    if (!self)
        co_return;
    if (!current) {
        // Sample data belongs to the demo workspace only: a live build without a session shows
        // nothing rather than someone else's mail.
        if (environment_.isSupabaseConfigured())
            co_return;
        const SampleMailboxData &demo = demoMailboxData();
        applyMailboxData(demo.linkedAccounts, demo.drafts, demo.messagesByThread, demo.threads);
        setMailboxLabels(demo.mailboxLabels);
        co_return;
    }

    const quint64 epoch = sessionEpoch_;
    // Numbered before it goes: a draft saved while it is out is not undone by its answer.
    const BackendWorkNumbers::Number read = backendWork_.beginRead();
    const auto endRead = [this, read] {
        backendWork_.endRead(read);
        acknowledgedDrafts_.prune(backendWork_);
        pruneEndedDrafts();
    };
    ++liveRefreshesRunning_;
    setIsLoadingMailbox(true);
    const auto finish = [this] {
        --liveRefreshesRunning_;
        setIsLoadingMailbox(liveRefreshesRunning_ > 0);
    };
    // A failure still ends this refresh's share of the loading state; one from a session that
    // has ended since says nothing about the current one.
    const auto fail = [this, &self, epoch, &finish, &endRead](const std::exception &error) {
        if (!self)
            return;
        endRead();
        shownThreads_.prune();
        finish();
        if (epoch != sessionEpoch_)
            return;
        const QString description = describe(error);
        // A lost send or schedule being checked keeps its own words: the user must know the reply
        // may have gone.
        if (!isSettlingLostAnswer())
            setStatusMessage(description);
        refreshFailureStatusRevision_ = statusRevision_;
        authLog(QStringLiteral("Mailbox refresh failed: ") + description);
    };
    // Read for a session that has ended since: none of it may reach the next one.
    const auto stale = [this, &self, epoch, &finish, &endRead] {
        if (!self)
            return true;
        if (epoch == sessionEpoch_)
            return false;
        endRead();
        shownThreads_.prune();
        finish();
        return true;
    };

    // Answers acknowledged after `read` began may be missing from what the read brings.
    const BackendWorkNumbers::Number readBegan = read;
    MailboxSnapshot snapshot;
    try {
        snapshot = co_await supabaseClient_->loadMailboxSnapshot();
    } catch (const std::exception &error) {
        fail(error);
        co_return;
    }
    if (stale())
        co_return;
    // The backend answers again: drafts waiting out an outage need not wait any longer.
    resumeWaitingDraftLines();

    const qsizetype accountCount = snapshot.accounts.size();
    const qsizetype threadCount = snapshot.threads.size();
    {
        // The drafts, the threads and the account are one change of the thread list.
        const ThreadListBatch batch(*this);
        setAccounts(std::move(snapshot.accounts));
        setDrafts(withUnsavedDrafts(std::move(snapshot.drafts), read));
        endRead();
        QHash<QString, QList<ThreadMessage>> messages = messagesByThread_;
        // A conversation read (or being read) has changed when the snapshot brings a message
        // it lacks, or says the thread's count or last message changed: it is read again from
        // what changed.
        QSet<QString> changed;
        for (const ThreadSummary &thread : std::as_const(snapshot.threads)) {
            if (!conversationReads_.contains(thread.id))
                continue;
            const std::optional<ThreadSummary> before = baseThread(thread.id);
            if (before && (before->messageCount != thread.messageCount ||
                           before->lastMessageAt != thread.lastMessageAt))
                changed.insert(thread.id);
        }
        for (auto it = snapshot.messagesByThread.begin(); it != snapshot.messagesByThread.end();
             ++it) {
            if (!conversationReads_.contains(it.key())) {
                // Kept in the conversation's order, as every list of messages is: the reader
                // shows them as they stand.
                MessageKey::sortInReadingOrder(it.value());
                messages.insert(it.key(), std::move(it.value()));
                continue;
            }
            if (mergeNewestMessages(it.key(), messages[it.key()], it.value()))
                changed.insert(it.key());
        }
        for (const QString &threadID : std::as_const(changed)) {
            ConversationRead &read = conversationReads_[threadID];
            read.changed = true;
            read.complete = false;
        }
        setMessagesByThread(std::move(messages));
        setThreads(std::move(snapshot.threads));
        readBackShownThreads(readBegan);
        dataOwnerUserID_ = current->user.id;
        // An account that is gone can neither scope the labels nor the list.
        if (selectedAccountID_ != allAccounts && std::none_of(accounts_.cbegin(), accounts_.cend(),
                                                              [this](const LinkedAccount &account) {
                                                                  return account.id ==
                                                                         selectedAccountID_;
                                                              })) {
            setSelectedAccountID(allAccounts);
        }
    }

    QList<MailboxLabel> labels;
    try {
        labels = co_await loadMailboxLabels(*current);
    } catch (const std::exception &error) {
        fail(error);
        co_return;
    }
    if (stale())
        co_return;
    setMailboxLabels(std::move(labels));
    authLog(QStringLiteral("Mailbox refresh succeeded. Accounts: %1, threads: %2.")
                .arg(accountCount)
                .arg(threadCount));
    reconcileSelection();
    // The open conversation is brought in line at once; others when they are shown again. A
    // refresh asked for checks it, whatever its count and last message say (one message gone
    // and another come leave both as they were), and takes up a read that stopped at a failed
    // page; the reloads of the sync's notices leave that to the user.
    if (const std::optional<ThreadSummary> shown = triageTarget()) {
        if (checkShownConversation)
            checkConversationReadWhole(shown->id);
        const auto read = conversationReads_.constFind(shown->id);
        if (read != conversationReads_.cend() && !read->complete && !read->running &&
            (checkShownConversation || !incompleteMessageThreadIDs_.contains(shown->id)))
            loadThreadMessagesIfNeeded();
    }
    // An earlier read's failure no longer holds; any other text is someone else's to keep.
    if (statusShowsStaleReadFailure())
        setStatusMessage(QStringLiteral("Inbox updated."));
    finish();
}

bool DesktopAppModel::statusShowsStaleReadFailure() const {
    if (refreshFailureStatusRevision_ == statusRevision_)
        return true;
    // A search still shown was not read again by the refresh: its failure still holds.
    return searchFailure_ && searchFailure_->statusRevision == statusRevision_ &&
           (searchFailure_->searchGeneration != searchGeneration_ || !searchResults_);
}

QCoro::Task<QList<MailboxLabel>> DesktopAppModel::loadMailboxLabels(SupabaseSession session) {
    ListMailboxLabelsRequest request;
    if (selectedAccountID_ != allAccounts)
        request.linkedAccountID = selectedAccountID_;
    const Alive self(this);
    ListMailboxLabelsResponse response =
        co_await controlPlaneClient_->listMailboxLabels(std::move(session), std::move(request));
    if (!self)
        co_return {};
    co_return MailboxLabelOrder::sorted(
        std::move(response.labels), [this](const QString &id) { return accountDisplayName(id); });
}

QString DesktopAppModel::accountDisplayName(const QString &accountID) const {
    for (const LinkedAccount &account : accounts_) {
        if (account.id == accountID)
            return account.displayName ? *account.displayName : account.emailAddress;
    }
    return QStringLiteral("Mailbox");
}

namespace {

QCoro::Task<> completed() {
    co_return;
}

} // namespace

void DesktopAppModel::handleInvalidation(bool mailbox) {
    if (mailbox) {
        setStatusMessage(QStringLiteral("Inbox updated."));
        // The sync changed mail, perhaps any conversation read, in ways its thread's count and
        // last message need not show (one message gone, another come). Each is checked: the
        // one shown by the reload that follows, the others when they are shown again, so that
        // which one the selection stood on when the notice came makes no difference.
        for (auto read = conversationReads_.begin(); read != conversationReads_.end(); ++read)
            markConversationChanged(read.key());
    }
    // The handler returns at once: the reload it asks for is coalesced with the others.
    requestRealtimeReload(mailbox);
}

QCoro::Task<> DesktopAppModel::startRealtime() {
    if (!session_)
        co_return;
    const Alive self(this);
    const QString userID = session_->user.id;
    const quint64 epoch = sessionEpoch_;
    co_await stopRealtime();
    if (!self || epoch != sessionEpoch_ || !session_)
        co_return;

    // Entered by the realtime client for each notice; the model may be gone by then.
    InvalidationHandler onMailbox = [alive = Alive(this)] {
        if (alive)
            alive->handleInvalidation(true);
        return completed();
    };
    InvalidationHandler onDrafts = [alive = Alive(this)] {
        if (alive)
            alive->handleInvalidation(false);
        return completed();
    };
    try {
        RealtimeInvalidationSubscription subscription =
            co_await supabaseClient_->subscribeToInvalidations(userID, std::move(onMailbox),
                                                               std::move(onDrafts));
        if (!self || epoch != sessionEpoch_) {
            // The model or the session it was made for is gone: nobody may hear these notices.
            co_await cancelSubscription(std::move(subscription));
            co_return;
        }
        if (realtimeSubscription_) {
            // Another start finished first; only one pair of listeners may stay.
            RealtimeInvalidationSubscription replaced = std::move(*realtimeSubscription_);
            realtimeSubscription_.reset();
            cancelSubscription(std::move(replaced));
        }
        realtimeSubscription_ = std::move(subscription);
        // Joined again after a drop: the backend is reachable, so waiting drafts go now.
        resumeWaitingDraftLines();
    } catch (const std::exception &error) {
        if (!self || epoch != sessionEpoch_)
            co_return;
        setStatusMessage(describe(error));
    }
}

QCoro::Task<> DesktopAppModel::stopRealtime() {
    if (!realtimeSubscription_)
        co_return;
    RealtimeInvalidationSubscription subscription = std::move(*realtimeSubscription_);
    realtimeSubscription_.reset();
    co_await cancelSubscription(std::move(subscription));
}

QCoro::Task<> DesktopAppModel::cancelSubscription(RealtimeInvalidationSubscription subscription) {
    if (subscription.cancel)
        co_await subscription.cancel();
}

void DesktopAppModel::requestRealtimeReload(bool searchAfterwards) {
    realtimeSearchQueued_ = realtimeSearchQueued_ || searchAfterwards;
    if (realtimeReloadRunning_) {
        realtimeReloadQueued_ = true;
        return;
    }
    realtimeReloadRunning_ = true;
    runRealtimeReloads();
}

QCoro::Task<> DesktopAppModel::runRealtimeReloads() {
    const Alive self(this);
    do {
        realtimeReloadQueued_ = false;
        const bool search = std::exchange(realtimeSearchQueued_, false);
        // A mailbox notice has already had every conversation read checked.
        co_await reloadMailbox(false);
        if (!self)
            co_return;
        if (search) {
            co_await searchAgainAfterReload();
            if (!self)
                co_return;
        }
    } while (realtimeReloadQueued_);
    realtimeReloadRunning_ = false;
}

QCoro::Task<> DesktopAppModel::searchAgainAfterReload() {
    const QString query = searchQuery_.trimmed();
    if (query.isEmpty())
        co_return;
    co_await performSearch(query, std::nullopt, false);
}

} // namespace kestrevale
