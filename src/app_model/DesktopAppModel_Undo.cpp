#include "app_model/DesktopAppModel.h"

#include "app_model/CancellableSleep.h"
#include "app_model/ThreadTriageEdits.h"
#include "model/DisplayFormatting.h"
#include "services/DesktopError.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/SupabaseClient.h"

#include <QScopeGuard>

namespace kestrevale {

void DesktopAppModel::recordUndo(UndoState state, std::shared_ptr<ActionOutcome> outcome) {
    if (undoTask_)
        undoTask_->cancel();
    undoOwnerUserID_ = session_ ? std::optional<QString>(session_->user.id) : std::nullopt;
    undoOutcome_ = {state, std::move(outcome)};
    setUndoState(state);
    const TaskToken token;
    undoTask_ = token;
    runUndoExpiry(token, std::move(state));
}

QCoro::Task<> DesktopAppModel::runUndoExpiry(TaskToken token, UndoState state) {
    const Alive self(this);
    co_await sleepUnlessCancelled(durations_.undoLifetime, token);
    // A newer action replaced this undo (and started its own expiry), or the model is gone.
    if (!self || token.isCancelled())
        co_return;
    dropUndo(state);
}

void DesktopAppModel::dropUndo(const UndoState &state) {
    if (undoState_ == state)
        setUndoState(std::nullopt);
}

void DesktopAppModel::forgetUndo() {
    if (undoTask_)
        undoTask_->cancel();
    undoTask_.reset();
    undoOutcome_ = {};
    setUndoState(std::nullopt);
}

namespace {

// What taking an action back makes of the thread, over whatever the actions before the undo
// leave. When that is the thread just as the action left it, the undo puts it back as it stood;
// otherwise it takes back only what the action itself changed, so that an earlier action that
// Gmail refuses is not brought back with it.
ThreadSummary undone(const UndoState &undo, const std::optional<ThreadSummary> &leftAs,
                     ThreadSummary below) {
    const ThreadSummary &original = undo.originalThread;
    if (leftAs && below == *leftAs)
        return original;
    if (undo.providerUndo) {
        const ThreadMutationOperation operation = undo.providerUndo->operation;
        below = optimisticThread(below, operation);
        switch (operation) {
        case ThreadMutationOperation::markRead:
        case ThreadMutationOperation::markUnread:
            below.unreadCount = original.unreadCount;
            break;
        case ThreadMutationOperation::star:
        case ThreadMutationOperation::unstar:
            break;
        default:
            below.triageStatus = original.triageStatus;
            break;
        }
        return below;
    }
    if (undo.scheduleCancel) {
        below.snoozedUntil = original.snoozedUntil;
        below.triageStatus = original.triageStatus;
        return below;
    }
    below.pinned = original.pinned;
    return below;
}

} // namespace

QCoro::Task<> DesktopAppModel::undoLastAction() {
    if (!undoState_)
        co_return;
    const UndoState undo = *undoState_;
    // Pressed again while the first press still waits for its turn or its answer: the inverse
    // is already in the line once.
    if (undoUnderWay_ == undo)
        co_return;
    const std::shared_ptr<ActionOutcome> outcome =
        undoOutcome_.first == undo ? undoOutcome_.second : nullptr;
    const std::optional<ThreadSummary> leftAs =
        outcome ? std::optional(outcome->leftAs) : std::nullopt;

    // Shown at once, on top of whatever the thread's line still holds.
    quint64 edit = 0;
    {
        const ThreadListBatch batch(*this);
        const std::optional<ThreadSummary> current = threadByID(undo.threadID);
        const ThreadSummary &shown = current ? *current : undo.originalThread;
        edit = shownThreads_.add(
            shown, !threadOverrides_.contains(undo.threadID),
            hiddenThreadIDs_.contains(undo.threadID),
            ThreadEdit{.apply =
                           [undo, leftAs](const ThreadSummary &below) {
                               return undone(undo, leftAs, below);
                           },
                       .hides = undo.wasHidden,
                       .undoes = outcome ? std::optional(outcome->action) : std::nullopt});
        publishShownThread(undo.threadID);
        reconcileSelection();
    }

    const Alive self(this);
    undoUnderWay_ = undo;
    const auto done = qScopeGuard([self, undo] {
        if (self && self->undoUnderWay_ == undo)
            self->undoUnderWay_.reset();
    });
    // The inverse goes out behind the action itself, once it has answered, and ahead of
    // whatever the user does to the thread next. Never sent, it leaves the action's state shown
    // and the offer standing, for a retry once signed in again.
    ThreadAction action(*this, undo.threadID, edit, QStringLiteral("undo ") + undo.operationLabel);
    const bool mayLeave = co_await action.turn();
    if (!mayLeave)
        co_return;
    const SessionLookup lookup = co_await lookUpSession();
    if (!self)
        co_return;
    const std::optional<SupabaseSession> &session = lookup.session;
    if (!session && !keepsLocalChanges()) {
        // Nothing can be taken back on the server.
        abandonSignedOutEdit(action, lookup);
        co_return;
    }
    if (!session) {
        action.confirm();
        dropUndo(undo);
        setStatusMessage(QStringLiteral("Undid ") + undo.operationLabel + QLatin1Char('.'));
        co_return;
    }

    // The action never acted on the server (it failed, or took itself back): there is nothing
    // to take back there. Its place was ahead of this one, so it has had its answer.
    if (outcome && !outcome->acted) {
        action.withdraw();
        dropUndo(undo);
        setStatusMessage(QStringLiteral("Undid ") + undo.operationLabel + QLatin1Char('.'));
        co_return;
    }

    // The server still holds the action when taking it back fails there: the list shows that
    // again and the undo stays on offer for another try. A scheduled unsnooze that cannot be
    // called off is passed over: the state row below puts the thread back, and the unsnooze
    // then finds nothing to do.
    std::optional<QString> failure;
    std::optional<ThreadSummary> answered;
    if (undo.providerUndo) {
        try {
            ThreadMutationResponse response =
                co_await controlPlaneClient_->mutateThread(*session, *undo.providerUndo);
            answered = std::move(response.thread);
        } catch (const std::exception &error) {
            failure = describe(error);
        }
        if (!self)
            co_return;
    }
    if (undo.scheduleCancel) {
        try {
            co_await controlPlaneClient_->cancelScheduledAction(*session, *undo.scheduleCancel);
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
    }
    // A snooze or a pin lives in the thread's state row: the row goes back too, with the rest
    // of the thread's own state as confirmed, every earlier action having answered. Once the
    // sign-in has ended the row never leaves, and the state row still holds the action.
    if (!failure && (undo.scheduleCancel || !undo.providerUndo)) {
        const std::optional<ThreadSummary> result = shownThreads_.resultOf(undo.threadID, edit);
        if (!action.sameSignIn() || !result) {
            action.withdraw();
            co_return;
        }
        // Named, not a temporary of the awaited call: g++ 12 may destroy such a temporary
        // twice.
        ThreadStateWriteRow row{
            .pinned = result->pinned,
            .snoozedUntil = result->snoozedUntil,
            .threadID = undo.threadID,
            .triageStatus = result->triageStatus,
            .userID = session->user.id,
        };
        try {
            co_await writeThreadState(std::move(row));
        } catch (const std::exception &error) {
            failure = describe(error);
        }
        if (!self)
            co_return;
    }
    if (failure) {
        action.withdraw();
        if (action.sameSignIn()) {
            setStatusMessage(QStringLiteral("Could not undo ") + undo.operationLabel +
                             QStringLiteral(": ") + isolatedName(*failure));
        }
        co_return;
    }
    action.confirm(answered);

    // A newer action's undo, recorded while the requests ran, stays on offer.
    dropUndo(undo);
    if (action.sameSignIn())
        setStatusMessage(QStringLiteral("Undid ") + undo.operationLabel + QLatin1Char('.'));
}

} // namespace kestrevale
