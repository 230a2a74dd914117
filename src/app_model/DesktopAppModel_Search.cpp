#include "app_model/DesktopAppModel.h"

#include "app_model/CancellableSleep.h"
#include "model/DisplayFormatting.h"
#include "services/DesktopError.h"
#include "services/rest/SupabaseClient.h"

namespace kestrevale {

void DesktopAppModel::updateSearchQuery(const QString &text) {
    setSearchQuery(text);
    if (searchTask_)
        searchTask_->cancel();
    // Keys that waited for the text typed before act on nothing, and the status line says so: a
    // new query (typed on, Backspaced, cleared) is the user moving on. None of them waits for the
    // search it starts.
    dropKeysBehindSearchMovedOn();
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        typedSearch_.reset();
        // A reply still on its way answers a query that is gone.
        ++searchGeneration_;
        setSearchResults(std::nullopt);
        setSearchNextCursor(std::nullopt);
        reconcileSelection();
        return;
    }
    typedSearch_ = TypedSearch{.epoch = sessionEpoch_, .out = false};
    const TaskToken token;
    searchTask_ = token;
    runDebouncedSearch(token, query);
}

bool DesktopAppModel::typedSearchPending() const {
    // A query typed before a sign-out is not searched in the next session.
    return typedSearch_ && typedSearch_->epoch == sessionEpoch_ && !typedSearch_->failure;
}

std::optional<QString> DesktopAppModel::typedSearchFailure() const {
    if (!typedSearch_ || typedSearch_->epoch != sessionEpoch_)
        return std::nullopt;
    return typedSearch_->failure;
}

void DesktopAppModel::searchTypedQueryNow() {
    if (!typedSearch_ || typedSearch_->epoch != sessionEpoch_)
        return;
    // Out and not failed: its answer is on the way.
    if (typedSearch_->out && !typedSearch_->failure)
        return;
    // The user is done typing: the pause has nothing more to wait for. A search that failed is
    // asked again, the keys pressed meanwhile waiting for its answer.
    if (searchTask_)
        searchTask_->cancel();
    typedSearch_->out = true;
    typedSearch_->failure.reset();
    performSearch(searchQuery_.trimmed(), std::nullopt, false);
}

QCoro::Task<> DesktopAppModel::runDebouncedSearch(TaskToken token, QString query) {
    const Alive self(this);
    const quint64 epoch = sessionEpoch_;
    co_await sleepUnlessCancelled(durations_.searchDebounce, token);
    // Typed before a sign-out: not a search of the next session.
    if (!self || token.isCancelled() || epoch != sessionEpoch_)
        co_return;
    if (typedSearch_)
        typedSearch_->out = true;
    co_await performSearch(std::move(query), std::nullopt, false);
}

QCoro::Task<> DesktopAppModel::performSearch(QString query, std::optional<QString> cursor,
                                             bool append) {
    const Alive self(this);
    // A new first page supersedes every search before it; a further page belongs to the search
    // that is current when it is asked for.
    if (!append)
        ++searchGeneration_;
    const quint64 generation = searchGeneration_;
    const std::optional<SupabaseSession> session = co_await currentSession();
    if (!self || generation != searchGeneration_)
        co_return;

    if (!session) {
        if (isLive()) {
            // Searching the loaded threads is for the demo and UI-test workspaces only.
            typedSearchFailed(query, DesktopError::noSession().errorDescription());
            co_return;
        }
        searchLoadedThreads(query);
        typedSearchShown(query);
        co_return;
    }

    const quint64 epoch = sessionEpoch_;
    try {
        ThreadSearchPage page =
            co_await supabaseClient_->searchThreads(query, selectedAccountID_, std::move(cursor));
        if (!self || generation != searchGeneration_ || epoch != sessionEpoch_)
            co_return;
        {
            const ThreadListBatch batch(*this);
            if (append) {
                QList<ThreadSummary> results = searchResults_.value_or(QList<ThreadSummary>());
                results.append(page.threads);
                setSearchResults(std::move(results));
            } else {
                setSearchResults(std::move(page.threads));
            }
            setSearchNextCursor(std::move(page.nextCursor));
            reconcileSelection();
        }
        // Once the list shows the page: the keys waiting act on what the user now sees.
        if (!append)
            typedSearchShown(query);
    } catch (const std::exception &error) {
        // The failure of a superseded search, or of an ended session, is no news to the user.
        if (!self || generation != searchGeneration_ || epoch != sessionEpoch_)
            co_return;
        if (append)
            setStatusMessage(describe(error));
        else
            typedSearchFailed(query, describe(error));
        searchFailure_ = SearchFailure{statusRevision_, generation};
    }
}

void DesktopAppModel::typedSearchShown(const QString &query) {
    // Results of a query the user has typed on from are not what the keys waited for. Those of a
    // query whose search failed (a notice searches again) are what the list shows from now.
    if (!typedSearch_ || query != searchQuery_.trimmed())
        return;
    const bool waited = typedSearchPending();
    typedSearch_.reset();
    if (waited)
        runKeysBehindSearch();
}

void DesktopAppModel::typedSearchFailed(const QString &query, const QString &reason) {
    // The query stays in the field over rows that are not its results: until the user searches
    // again or clears it, the keys of the list act on none of them.
    const bool typed = typedSearchPending() && query == searchQuery_.trimmed();
    if (typed)
        typedSearch_->failure = reason;
    if (!typed || keysBehindSearch_.isEmpty()) {
        setStatusMessage(reason);
        return;
    }
    dropKeysBehindSearch(
        QStringLiteral("The search for \u201c%1\u201d failed, so %2 did nothing: %3")
            .arg(query, keysTitle(keysBehindSearch_), reason));
}

void DesktopAppModel::searchLoadedThreads(const QString &query) {
    QList<ThreadSummary> matches;
    for (const ThreadSummary &thread : threads_) {
        if (thread.subject.contains(query, Qt::CaseInsensitive) ||
            thread.snippet.contains(query, Qt::CaseInsensitive) ||
            participantDisplayList(thread.participants).contains(query, Qt::CaseInsensitive)) {
            matches.append(thread);
        }
    }
    const ThreadListBatch batch(*this);
    setSearchResults(std::move(matches));
    setSearchNextCursor(std::nullopt);
    reconcileSelection();
}

QCoro::Task<> DesktopAppModel::loadMoreSearchResults() {
    if (!searchNextCursor_ || isLoadingMoreSearchResults_)
        co_return;
    const QString query = searchQuery_.trimmed();
    if (query.isEmpty())
        co_return;
    const Alive self(this);
    setIsLoadingMoreSearchResults(true);
    co_await performSearch(query, searchNextCursor_, true);
    if (!self)
        co_return;
    setIsLoadingMoreSearchResults(false);
}

} // namespace kestrevale
