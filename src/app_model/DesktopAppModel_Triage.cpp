#include "app_model/DesktopAppModel.h"

#include "app_model/ThreadTriageEdits.h"
#include "services/DesktopError.h"
#include "services/control_plane/ControlPlaneClient.h"

#include <QScopeGuard>

#include <algorithm>

namespace kestrevale {

std::optional<ThreadSummary> DesktopAppModel::triageTarget() const {
    if (std::optional<ThreadSummary> open = openThread())
        return open;
    return selectedThread();
}

DesktopAppModel::ListNeighbours DesktopAppModel::listNeighbours(const QString &threadID) const {
    return ListNeighbours{.threadID = threadID,
                          .rows = visibleThreadRows(),
                          .position = visibleThreadIndex(threadID),
                          .hidden = hiddenThreadIDs_};
}

DesktopAppModel::ThreadTriageSnapshot
DesktopAppModel::takeTriageSnapshot(const ThreadSummary &thread) const {
    ThreadTriageSnapshot snapshot;
    snapshot.thread = thread;
    snapshot.wasHidden = hiddenThreadIDs_.contains(thread.id);
    if (const auto found = threadOverrides_.constFind(thread.id); found != threadOverrides_.cend())
        snapshot.override = *found;
    snapshot.sessionEpoch = sessionEpoch_;
    return snapshot;
}

quint64 DesktopAppModel::markThreadEdited(const QString &threadID) {
    return ++threadEdits_[threadID];
}

bool DesktopAppModel::isLatestEdit(const ThreadTriageSnapshot &snapshot) const {
    return snapshot.sessionEpoch == sessionEpoch_ &&
           threadEdits_.value(snapshot.thread.id) == snapshot.edit;
}

void DesktopAppModel::setThreadOverride(const QString &threadID, const ThreadSummary &thread) {
    if (threadOverrides_.value(threadID) == thread && threadOverrides_.contains(threadID))
        return;
    QHash<QString, ThreadSummary> overrides = threadOverrides_;
    overrides.insert(threadID, thread);
    setThreadOverrides(std::move(overrides));
}

void DesktopAppModel::setThreadHidden(const QString &threadID, bool hidden) {
    if (hiddenThreadIDs_.contains(threadID) == hidden)
        return;
    QSet<QString> ids = hiddenThreadIDs_;
    if (hidden)
        ids.insert(threadID);
    else
        ids.remove(threadID);
    setHiddenThreadIDs(std::move(ids));
}

void DesktopAppModel::rollBack(const ThreadTriageSnapshot &snapshot) {
    const ThreadListBatch batch(*this);
    markThreadEdited(snapshot.thread.id);
    // The override the thread had goes back, or none when it had none: a thread that was shown
    // as loaded is again shown as loaded, and a later refresh reaches it.
    if (snapshot.override) {
        setThreadOverride(snapshot.thread.id, *snapshot.override);
    } else if (threadOverrides_.contains(snapshot.thread.id)) {
        QHash<QString, ThreadSummary> overrides = threadOverrides_;
        overrides.remove(snapshot.thread.id);
        setThreadOverrides(std::move(overrides));
    }
    setThreadHidden(snapshot.thread.id, snapshot.wasHidden);
    reconcileSelection();
}

void DesktopAppModel::applyOptimisticEdit(ThreadTriageSnapshot &snapshot,
                                          const ThreadSummary &edited, bool hides,
                                          const ListNeighbours &neighbours) {
    const ThreadListBatch batch(*this);
    snapshot.edit = markThreadEdited(edited.id);
    setThreadOverride(edited.id, edited);
    if (hides) {
        setThreadHidden(edited.id, true);
        closeReaderIfShowing(edited.id);
        advanceSelection(neighbours);
    }
}

void DesktopAppModel::abandonSignedOutEdit(const ThreadTriageSnapshot &snapshot,
                                           const UndoState &undo, const SessionLookup &lookup) {
    if (isLatestEdit(snapshot))
        rollBack(snapshot);
    dropUndo(undo);
    // A lookup that failed says why; only one that ended the session signs out, after the
    // rollback, which belongs to the session the action ran in.
    if (lookup.failure)
        endFailedLookup(lookup);
    else if (snapshot.sessionEpoch == sessionEpoch_)
        setStatusMessage(signInAgainText());
}

void DesktopAppModel::restoreThread(const ThreadSummary &thread, bool wasHidden) {
    const ThreadListBatch batch(*this);
    markThreadEdited(thread.id);
    setThreadOverride(thread.id, thread);
    setThreadHidden(thread.id, wasHidden);
    reconcileSelection();
}

void DesktopAppModel::closeReaderIfShowing(const QString &threadID) {
    if (openThreadID_ != threadID)
        return;
    setOpenThreadID(std::nullopt);
    setComposerDraft(std::nullopt);
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);
    requestFocus(DesktopFocusTarget::threadList);
    updateDerivedModeState();
}

void DesktopAppModel::advanceSelection(const ListNeighbours &neighbours) {
    if (!neighbours.position) {
        reconcileSelection();
        return;
    }
    const ThreadRows &rows = *neighbours.rows;
    const qsizetype place = *neighbours.position;
    const auto left = [&](const QString &id) {
        return id == neighbours.threadID || hiddenThreadIDs_.contains(id);
    };
    // The list held no thread hidden when it was taken, so only threads hidden since can have
    // left it above the thread's place, each moving the place up by one. Usually the thread
    // itself is the only one, and nothing above it is looked at.
    const bool othersLeft =
        std::any_of(hiddenThreadIDs_.cbegin(), hiddenThreadIDs_.cend(), [&](const QString &id) {
            return id != neighbours.threadID && !neighbours.hidden.contains(id);
        });
    qsizetype leftAbove = 0;
    if (othersLeft) {
        for (qsizetype row = 0; row < place; ++row)
            leftAbove += left(rows.at(row).id) ? 1 : 0;
    }
    // The remaining thread at the place is the one that stays after leftAbove others below it.
    std::optional<QString> successor;
    qsizetype skip = leftAbove;
    for (qsizetype row = place + 1; row < rows.size(); ++row) {
        if (left(rows.at(row).id))
            continue;
        if (skip-- == 0) {
            successor = rows.at(row).id;
            break;
        }
    }
    // Past the end of what remains: its last thread.
    for (qsizetype row = rows.size() - 1; !successor && row >= 0; --row) {
        if (!left(rows.at(row).id))
            successor = rows.at(row).id;
    }
    setSelectedThreadID(successor);
    reconcileSelection();
}

QCoro::Task<> DesktopAppModel::toggleRead() {
    const std::optional<ThreadSummary> target = triageTarget();
    if (!target)
        co_return;
    co_await mutateThread(target->unreadCount > 0 ? ThreadMutationOperation::markRead
                                                  : ThreadMutationOperation::markUnread);
}

QCoro::Task<> DesktopAppModel::toggleStar() {
    const std::optional<ThreadSummary> target = triageTarget();
    if (!target)
        co_return;
    co_await mutateThread(target->labels.contains(QStringLiteral("STARRED"))
                              ? ThreadMutationOperation::unstar
                              : ThreadMutationOperation::star);
}

QCoro::Task<> DesktopAppModel::mutateThread(ThreadMutationOperation operation) {
    const std::optional<ThreadSummary> target = triageTarget();
    if (!target)
        co_return;
    const QString label = operationLabel(operation);
    const ListNeighbours neighbours = listNeighbours(target->id);
    ThreadTriageSnapshot snapshot = takeTriageSnapshot(*target);
    const ThreadMutationRequest request{
        .linkedAccountID = target->linkedAccountID,
        .operation = operation,
        .threadID = target->id,
    };
    UndoState undo{
        .threadID = target->id,
        .operationLabel = label,
        .expiresAt = now().addDuration(durations_.undoLifetime),
        .wasHidden = snapshot.wasHidden,
        .originalThread = *target,
        .providerUndo = reversingRequest(request),
        .scheduleCancel = std::nullopt,
    };
    applyOptimisticEdit(snapshot, optimisticThread(*target, operation), hidesThread(operation),
                        neighbours);
    const auto outcome = std::make_shared<ActionOutcome>();
    recordUndo(undo, outcome);

    const Alive self(this);
    const ThreadActionLines::Place place = threadLines_.join(target->id, label);
    if (!co_await place.turn() || !self || snapshot.sessionEpoch != sessionEpoch_)
        co_return;
    const SessionLookup lookup = co_await lookUpSession();
    if (!self)
        co_return;
    const std::optional<SupabaseSession> &session = lookup.session;
    if (!session) {
        if (keepsLocalChanges()) {
            setStatusMessage(QStringLiteral("Local demo: ") + label + QLatin1Char('.'));
            co_return;
        }
        // Nothing could reach Gmail: a change that only this window shows would be a lie.
        abandonSignedOutEdit(snapshot, undo, lookup);
        co_return;
    }

    try {
        ThreadMutationResponse response =
            co_await controlPlaneClient_->mutateThread(*session, request);
        outcome->acted = true;
        if (!self)
            co_return;
        // Undone, changed again or signed out meanwhile: the later state stands.
        if (!isLatestEdit(snapshot))
            co_return;
        setThreadOverride(target->id, response.thread);
        setStatusMessage(label + QStringLiteral(" synced to Gmail."));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        if (snapshot.sessionEpoch != sessionEpoch_)
            co_return;
        if (isLatestEdit(snapshot))
            rollBack(snapshot);
        dropUndo(undo);
        setStatusMessage(describe(error));
    }
}

} // namespace kestrevale
