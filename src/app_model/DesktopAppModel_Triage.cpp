#include "app_model/DesktopAppModel.h"

#include "app_model/ThreadTriageEdits.h"
#include "services/DesktopError.h"
#include "services/control_plane/ControlPlaneClient.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace kestrevale {

std::optional<ThreadSummary> DesktopAppModel::triageTarget() const {
    // A command the palette runs acts on the conversation the palette was opened for: the top of
    // the list then may be another now (nothing selected beside a new message), or a read may
    // have selected another.
    if (runningCommandThreadID_)
        return threadByID(*runningCommandThreadID_);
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

quint64 DesktopAppModel::showEdit(const ThreadSummary &target, ThreadEdit edit,
                                  const ListNeighbours &neighbours) {
    const ThreadListBatch batch(*this);
    const bool hides = edit.hides.value_or(false);
    // A replacement laid over the thread by no action of this model came from elsewhere and
    // stands for what was confirmed; without one, the thread is shown as loaded.
    const bool isLoaded = !threadOverrides_.contains(target.id);
    const quint64 action =
        shownThreads_.add(target, isLoaded, hiddenThreadIDs_.contains(target.id), std::move(edit));
    publishShownThread(target.id);
    if (hides) {
        closeReaderIfShowing(target.id);
        advanceSelection(neighbours);
    }
    return action;
}

DesktopAppModel::ThreadAction::ThreadAction(DesktopAppModel &model, const QString &threadID,
                                            quint64 edit, QString name)
    : model_(&model), alive_(&model), threadID_(threadID), edit_(edit), epoch_(model.sessionEpoch_),
      owner_(model.threadWorkOwner_), place_(model.threadLines_.join(threadID, std::move(name))) {}

DesktopAppModel::ThreadAction::~ThreadAction() {
    // Gone without an answer to conclude it: nothing of it may stay shown. Only then does the
    // place leave the line, letting the next action go.
    withdraw();
}

QCoro::Task<bool> DesktopAppModel::ThreadAction::turn() {
    // Named, not awaited inside a condition: g++ 12 may destroy such a temporary task twice.
    const bool first = co_await place_.turn();
    // A request made for a sign-in that has ended never leaves: sent now, it would act on
    // something the user last saw before signing in again, or as someone else.
    const bool mayLeave = first && sameSignIn();
    co_return mayLeave;
}

bool DesktopAppModel::ThreadAction::sameSignIn() const {
    return alive_ && model_->sessionEpoch_ == epoch_;
}

DesktopAppModel *DesktopAppModel::ThreadAction::end() {
    if (std::exchange(ended_, true) || !alive_)
        return nullptr;
    return model_->shownThreads_.isWaiting(threadID_, edit_) ? model_ : nullptr;
}

void DesktopAppModel::ThreadAction::publish(DesktopAppModel &model) const {
    const ThreadListBatch batch(model);
    model.publishShownThread(threadID_);
    model.reconcileSelection();
}

void DesktopAppModel::ThreadAction::confirm(const std::optional<ThreadSummary> &result) {
    const bool answersNow = !ended_;
    DesktopAppModel *model = end();
    if (!model) {
        // Answered for the first time yet no longer waiting: Gmail carried out an edit dropped
        // when another user signed in. With its user back, the mailbox may have been read
        // before it landed and nothing shows it: read it again.
        if (answersNow && alive_ && model_->threadWorkOwner_ == owner_ && model_->session_)
            model_->requestRealtimeReload(false);
        return;
    }
    const BackendWorkNumbers::Number acknowledged = model->backendWork_.acknowledge();
    if (result)
        model->shownThreads_.confirm(threadID_, edit_, *result, acknowledged);
    else
        model->shownThreads_.confirmEdit(threadID_, edit_, acknowledged);
    publish(*model);
}

void DesktopAppModel::ThreadAction::withdraw() {
    DesktopAppModel *model = end();
    if (!model)
        return;
    model->shownThreads_.withdraw(threadID_, edit_);
    publish(*model);
}

void DesktopAppModel::publishShownThread(const QString &threadID) {
    const ShownThread shown = shownThreads_.shown(threadID);
    const ThreadListBatch batch(*this);
    if (shown.thread) {
        setThreadOverride(threadID, *shown.thread);
    } else if (threadOverrides_.contains(threadID)) {
        QHash<QString, ThreadSummary> overrides = threadOverrides_;
        overrides.remove(threadID);
        setThreadOverrides(std::move(overrides));
    }
    setThreadHidden(threadID, shown.hidden);
}

void DesktopAppModel::abandonSignedOutEdit(ThreadAction &action, const SessionLookup &lookup,
                                           const std::optional<UndoState> &undo) {
    action.withdraw();
    if (undo)
        dropUndo(*undo);
    // A lookup that failed says why; only one that ended the session signs out, after the
    // action left, which belongs to the session it ran in.
    if (lookup.failure)
        endFailedLookup(lookup);
    else if (action.sameSignIn())
        setStatusMessage(signInAgainText());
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
    const ThreadMutationRequest request{
        .linkedAccountID = target->linkedAccountID,
        .operation = operation,
        .threadID = target->id,
    };
    UndoState undo{
        .threadID = target->id,
        .operationLabel = label,
        .expiresAt = now().addDuration(durations_.undoLifetime),
        .wasHidden = hiddenThreadIDs_.contains(target->id),
        .originalThread = *target,
        .providerUndo = reversingRequest(request),
        .scheduleCancel = std::nullopt,
    };
    const auto outcome = std::make_shared<ActionOutcome>();
    outcome->leftAs = optimisticThread(*target, operation);
    outcome->action =
        showEdit(*target,
                 ThreadEdit{.apply =
                                [operation](const ThreadSummary &below) {
                                    return optimisticThread(below, operation);
                                },
                            .hides = hidesThread(operation) ? std::optional(true) : std::nullopt,
                            .undoes = std::nullopt},
                 neighbours);
    recordUndo(undo, outcome);

    const Alive self(this);
    ThreadAction action(*this, target->id, outcome->action, label);
    const bool mayLeave = co_await action.turn();
    if (!mayLeave)
        co_return;
    const SessionLookup lookup = co_await lookUpSession();
    if (!self)
        co_return;
    const std::optional<SupabaseSession> &session = lookup.session;
    if (!session) {
        if (keepsLocalChanges()) {
            action.confirm();
            setStatusMessage(QStringLiteral("Local demo: ") + label + QLatin1Char('.'));
            co_return;
        }
        // Nothing could reach Gmail: a change that only this window shows would be a lie.
        abandonSignedOutEdit(action, lookup, undo);
        co_return;
    }

    try {
        ThreadMutationResponse response =
            co_await controlPlaneClient_->mutateThread(*session, request);
        outcome->acted = true;
        if (!self)
            co_return;
        action.confirm(response.thread);
        if (action.sameSignIn())
            setStatusMessage(label + QStringLiteral(" synced to Gmail."));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        action.withdraw();
        dropUndo(undo);
        if (action.sameSignIn())
            setStatusMessage(describe(error));
    }
}

} // namespace kestrevale
