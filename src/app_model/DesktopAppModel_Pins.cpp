/*
 * Flips the pin on the conversation that triage acts on. The change shows at once and is then
 * written to the backend. togglePin records an undo entry and a visible edit before its first
 * await, then waits for the thread action's turn. After that it keeps the edit locally or abandons
 * it when signed out; otherwise it writes a thread-state row built from the thread's last
 * confirmed state. A failed write withdraws the edit and drops its undo entry.
 */
#include "app_model/DesktopAppModel.h"

#include "services/DesktopError.h"

namespace kestrevale {

QCoro::Task<> DesktopAppModel::togglePin() {
    const std::optional<ThreadSummary> target = triageTarget();
    if (!target)
        co_return;
    // The new value is the opposite of what the target shows. The undo label below names the
    // operation performed (pin when it was unpinned), not the state reached.
    const bool pinned = !target->pinned;
    const QString status =
        pinned ? QStringLiteral("Pinned conversation.") : QStringLiteral("Unpinned conversation.");
    const UndoState undo{
        .threadID = target->id,
        .operationLabel = target->pinned ? QStringLiteral("unpin") : QStringLiteral("pin"),
        .expiresAt = now().addDuration(durations_.undoLifetime),
        .wasHidden = hiddenThreadIDs_.contains(target->id),
        .originalThread = *target,
        .providerUndo = std::nullopt,
        .scheduleCancel = std::nullopt,
    };
    // Shared with the undo record, so it can see what the thread was left as and whether the
    // backend write happened.
    const auto outcome = std::make_shared<ActionOutcome>();
    outcome->leftAs = *target;
    outcome->leftAs.pinned = pinned;
    // The edit is shown before any await, so the list changes at once. Its apply sets only the pin
    // on whatever thread state lies below it.
    outcome->action = showEdit(*target,
                               ThreadEdit{.apply =
                                              [pinned](ThreadSummary below) {
                                                  below.pinned = pinned;
                                                  return below;
                                              },
                                          .hides = std::nullopt,
                                          .undoes = std::nullopt},
                               {});
    recordUndo(undo, outcome);

    const Alive self(this);
    ThreadAction action(*this, target->id, outcome->action, undo.operationLabel);
    // When the turn answers false, the method ends without confirming or writing anything.
    const bool mayLeave = co_await action.turn();
    if (!mayLeave)
        co_return;
    const SessionLookup lookup = co_await lookUpSession();
    // The model may have been destroyed during the await; nothing of it may be touched then.
    if (!self)
        co_return;
    const std::optional<SupabaseSession> &session = lookup.session;
    if (!session) {
        if (keepsLocalChanges()) {
            action.confirm();
            setStatusMessage(status);
            co_return;
        }
        abandonSignedOutEdit(action, lookup, undo);
        co_return;
    }

    // The row carries the rest of the thread's own state as Gmail's side last confirmed it: every
    // earlier action of the thread has answered by now.
    const std::optional<ThreadSummary> result = shownThreads_.resultOf(target->id, action.edit());
    if (!result)
        co_return;
    // Named, not a temporary of the awaited call: g++ 12 may destroy such a temporary twice.
    ThreadStateWriteRow row{
        .pinned = pinned,
        .snoozedUntil = result->snoozedUntil,
        .threadID = target->id,
        .triageStatus = result->triageStatus,
        .userID = session->user.id,
    };
    try {
        co_await writeThreadState(std::move(row));
        // Set before the liveness check, so the shared outcome records a completed write even if
        // the model is gone.
        outcome->acted = true;
        if (!self)
            co_return;
        action.confirm();
        if (action.sameSignIn())
            setStatusMessage(status);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Withdrawing the edit and dropping its undo entry keeps undo from reverting a pin that
        // never reached the backend.
        action.withdraw();
        dropUndo(undo);
        if (action.sameSignIn())
            setStatusMessage(describe(error));
    }
}

} // namespace kestrevale
