#include "app_model/DesktopAppModel.h"

#include "app_model/CancellableSleep.h"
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
    // The thread as the action left it: shown again when the action cannot be taken back.
    ThreadTriageSnapshot acted = takeTriageSnapshot(undo.originalThread);

    restoreThread(undo.originalThread, undo.wasHidden);
    acted.edit = threadEdits_.value(undo.threadID);

    const Alive self(this);
    undoUnderWay_ = undo;
    const auto done = qScopeGuard([self, undo] {
        if (self && self->undoUnderWay_ == undo)
            self->undoUnderWay_.reset();
    });
    // The inverse goes out behind the action itself, once it has answered, and ahead of
    // whatever the user does to the thread next.
    const ThreadActionLines::Place place =
        threadLines_.join(undo.threadID, QStringLiteral("undo ") + undo.operationLabel);
    if (!co_await place.turn() || !self || acted.sessionEpoch != sessionEpoch_)
        co_return;
    const SessionLookup lookup = co_await lookUpSession();
    if (!self)
        co_return;
    const std::optional<SupabaseSession> &session = lookup.session;
    if (!session && !keepsLocalChanges()) {
        // Nothing can be taken back on the server: the action's state stays, and so does the
        // offer, for a retry once signed in again.
        if (isLatestEdit(acted))
            rollBack(acted);
        if (lookup.failure)
            endFailedLookup(lookup);
        else if (acted.sessionEpoch == sessionEpoch_)
            setStatusMessage(signInAgainText());
        co_return;
    }

    // The action never acted on the server (it failed, or took itself back): there is nothing
    // to take back there. Its place was ahead of this one, so it has had its answer.
    const bool onServer = session && (!outcome || outcome->acted);

    if (onServer) {
        // The server still holds the action when taking it back fails there: the list shows
        // that again (unless the user has touched the thread since) and the undo stays on offer
        // for another try. A scheduled unsnooze that cannot be called off is passed over: the
        // state row below puts the thread back, and the unsnooze then finds nothing to do.
        std::optional<QString> failure;
        if (undo.providerUndo) {
            try {
                co_await controlPlaneClient_->mutateThread(*session, *undo.providerUndo);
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
        // A snooze or a pin lives in the thread's state row: the row goes back too.
        if (!failure && (undo.scheduleCancel || !undo.providerUndo)) {
            // Named, not a temporary of the awaited call: g++ 12 may destroy such a temporary
            // twice.
            ThreadStateWriteRow row{
                .pinned = undo.originalThread.pinned,
                .snoozedUntil = undo.originalThread.snoozedUntil,
                .threadID = undo.threadID,
                .triageStatus = undo.originalThread.triageStatus,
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
            if (acted.sessionEpoch != sessionEpoch_)
                co_return;
            if (isLatestEdit(acted))
                rollBack(acted);
            setStatusMessage(QStringLiteral("Could not undo ") + undo.operationLabel +
                             QStringLiteral(": ") + isolatedName(*failure));
            co_return;
        }
    }

    // A newer action's undo, recorded while the requests ran, stays on offer.
    dropUndo(undo);
    setStatusMessage(QStringLiteral("Undid ") + undo.operationLabel + QLatin1Char('.'));
}

} // namespace kestrevale
