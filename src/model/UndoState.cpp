/*
 * Builds the parts of an undo offer: when it lapses, whether it has lapsed, and the requests that
 * take back a thread mutation or a snooze.
 */
#include "model/UndoState.h"

namespace kestrevale {

// With the ten-second lifetime, an action at 09:15:00.250 gives an expiry of 09:15:10.250.
QDateTime UndoState::expiryFor(const QDateTime &actionTime) {
    return actionTime.addDuration(lifetime);
}

bool UndoState::isExpired(const QDateTime &now) const {
    // The offer lapses at expiresAt itself: a now equal to it already counts as expired.
    return !expiresAt.isValid() || now >= expiresAt;
}

ThreadMutationRequest reversingRequest(const ThreadMutationRequest &request) {
    return ThreadMutationRequest{
        .linkedAccountID = request.linkedAccountID,
        .operation = inverse(request.operation),
        .threadID = request.threadID,
    };
}

CancelScheduledActionRequest snoozeCancellation(const ThreadSummary &thread) {
    return CancelScheduledActionRequest{
        .actionType = ScheduledActionType::unsnooze,
        .draftID = std::nullopt,
        .linkedAccountID = thread.linkedAccountID,
        .threadID = thread.id,
    };
}

} // namespace kestrevale
