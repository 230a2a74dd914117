#pragma once

#include "model/CancelScheduledActionRequest.h"
#include "model/ThreadMutationRequest.h"
#include "model/ThreadSummary.h"

#include <QDateTime>

#include <chrono>

namespace kestrevale {

// The last thread action the user may still take back: a thread mutation, a snooze, or a pin
// toggle. Never sent or stored, so it has no JSON form.
//
// Equality covers every field, the expiry to the millisecond included: a lapse timer holds a
// copy of the state it was started for and clears the held state only while it still equals
// that copy, so a newer action's undo survives an older one's lapse.
struct UndoState {
    // How long the offer stands after the action.
    static constexpr std::chrono::seconds lifetime{10};

    QString threadID;
    // As the user reads it in the toast ("mark unread", "snooze", "pin").
    QString operationLabel;
    QDateTime expiresAt;
    // Whether the action left the thread in the hidden set, so taking it back must reveal it.
    bool wasHidden = false;
    ThreadSummary originalThread;
    // For a thread mutation: the request that reverses it on the control plane.
    std::optional<ThreadMutationRequest> providerUndo;
    // For a snooze: the request that cancels its scheduled return.
    std::optional<CancelScheduledActionRequest> scheduleCancel;

    // The instant at which an offer made at `actionTime` lapses.
    static QDateTime expiryFor(const QDateTime &actionTime);
    // An unset expiry counts as lapsed, so a half-built state is never offered.
    bool isExpired(const QDateTime &now) const;

    bool operator==(const UndoState &) const = default;
};

// Same account and thread, the inverse operation.
ThreadMutationRequest reversingRequest(const ThreadMutationRequest &request);

// Cancels the scheduled unsnooze of `thread`; a snooze has no draft.
CancelScheduledActionRequest snoozeCancellation(const ThreadSummary &thread);

} // namespace kestrevale
