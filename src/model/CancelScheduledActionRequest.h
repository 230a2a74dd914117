#pragma once

#include "model/MailEnumerations.h"

namespace kestrevale {

// Body of "/api/actions/schedule/cancel". It names the action by kind and target rather than by
// the scheduled action's identifier, so an undo can cancel a schedule whose reply never arrived.
struct CancelScheduledActionRequest {
    ScheduledActionType actionType = ScheduledActionType::sendLater;
    std::optional<QString> draftID;
    QString linkedAccountID;
    std::optional<QString> threadID;

    bool operator==(const CancelScheduledActionRequest &) const = default;
};

KESTREVALE_JSON_CODEC(CancelScheduledActionRequest)

} // namespace kestrevale
