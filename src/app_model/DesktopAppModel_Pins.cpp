#include "app_model/DesktopAppModel.h"

#include "services/DesktopError.h"

namespace kestrevale {

QCoro::Task<> DesktopAppModel::togglePin() {
    const std::optional<ThreadSummary> target = triageTarget();
    if (!target)
        co_return;
    const bool pinned = !target->pinned;
    const QString status =
        pinned ? QStringLiteral("Pinned conversation.") : QStringLiteral("Unpinned conversation.");
    ThreadTriageSnapshot snapshot = takeTriageSnapshot(*target);
    const UndoState undo{
        .threadID = target->id,
        .operationLabel = target->pinned ? QStringLiteral("unpin") : QStringLiteral("pin"),
        .expiresAt = now().addDuration(durations_.undoLifetime),
        .wasHidden = snapshot.wasHidden,
        .originalThread = *target,
        .providerUndo = std::nullopt,
        .scheduleCancel = std::nullopt,
    };
    ThreadSummary toggled = *target;
    toggled.pinned = pinned;
    snapshot.edit = markThreadEdited(target->id);
    setThreadOverride(target->id, toggled);
    const auto outcome = std::make_shared<ActionOutcome>();
    recordUndo(undo, outcome);

    const Alive self(this);
    const ThreadActionLines::Place place = threadLines_.join(target->id, undo.operationLabel);
    if (!co_await place.turn() || !self || snapshot.sessionEpoch != sessionEpoch_)
        co_return;
    const SessionLookup lookup = co_await lookUpSession();
    if (!self)
        co_return;
    const std::optional<SupabaseSession> &session = lookup.session;
    if (!session) {
        if (keepsLocalChanges()) {
            setStatusMessage(status);
            co_return;
        }
        abandonSignedOutEdit(snapshot, undo, lookup);
        co_return;
    }

    // Named, not a temporary of the awaited call: g++ 12 may destroy such a temporary twice.
    ThreadStateWriteRow row{
        .pinned = pinned,
        .snoozedUntil = target->snoozedUntil,
        .threadID = target->id,
        .triageStatus = target->triageStatus,
        .userID = session->user.id,
    };
    try {
        co_await writeThreadState(std::move(row));
        outcome->acted = true;
        if (!self || !isLatestEdit(snapshot))
            co_return;
        setStatusMessage(status);
    } catch (const std::exception &error) {
        if (!self || snapshot.sessionEpoch != sessionEpoch_)
            co_return;
        if (isLatestEdit(snapshot))
            rollBack(snapshot);
        dropUndo(undo);
        setStatusMessage(describe(error));
    }
}

} // namespace kestrevale
