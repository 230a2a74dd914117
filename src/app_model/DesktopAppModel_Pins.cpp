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
    const quint64 epoch = sessionEpoch_;
    const UndoState undo{
        .threadID = target->id,
        .operationLabel = target->pinned ? QStringLiteral("unpin") : QStringLiteral("pin"),
        .expiresAt = now().addDuration(durations_.undoLifetime),
        .wasHidden = hiddenThreadIDs_.contains(target->id),
        .originalThread = *target,
        .providerUndo = std::nullopt,
        .scheduleCancel = std::nullopt,
    };
    const auto outcome = std::make_shared<ActionOutcome>();
    outcome->leftAs = *target;
    outcome->leftAs.pinned = pinned;
    outcome->action = showEdit(*target,
                               ThreadEdit{.apply =
                                              [pinned](ThreadSummary below) {
                                                  below.pinned = pinned;
                                                  return below;
                                              },
                                          .hides = std::nullopt,
                                          .undoes = std::nullopt},
                               {});
    const quint64 action = outcome->action;
    recordUndo(undo, outcome);

    const Alive self(this);
    const ThreadActionLines::Place place = threadLines_.join(target->id, undo.operationLabel);
    if (!co_await place.turn() || !self || epoch != sessionEpoch_)
        co_return;
    const SessionLookup lookup = co_await lookUpSession();
    if (!self)
        co_return;
    const std::optional<SupabaseSession> &session = lookup.session;
    if (!session) {
        if (keepsLocalChanges()) {
            confirmAction(target->id, action);
            setStatusMessage(status);
            co_return;
        }
        abandonSignedOutEdit(target->id, action, epoch, undo, lookup);
        co_return;
    }

    // The row carries the rest of the thread's own state as Gmail's side last confirmed it: every
    // earlier action of the thread has answered by now.
    const std::optional<ThreadSummary> result = shownThreads_.resultOf(target->id, action);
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
        outcome->acted = true;
        if (!self || epoch != sessionEpoch_)
            co_return;
        confirmAction(target->id, action);
        setStatusMessage(status);
    } catch (const std::exception &error) {
        if (!self || epoch != sessionEpoch_)
            co_return;
        withdrawAction(target->id, action);
        dropUndo(undo);
        setStatusMessage(describe(error));
    }
}

} // namespace kestrevale
