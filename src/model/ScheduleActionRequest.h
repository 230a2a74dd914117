#pragma once

#include "model/MailEnumerations.h"

namespace kestrevale {

// Body of "/api/actions/schedule": a send-later of a draft, or a snooze of a thread (scheduled
// as its unsnooze). The control plane resolves the phrase, so it travels as typed.
struct ScheduleActionRequest {
    ScheduledActionType actionType = ScheduledActionType::sendLater;
    std::optional<QString> draftID;
    QString linkedAccountID;
    bool previewOnly = false;
    QString scheduleInput;
    std::optional<QString> threadID;
    // IANA zone name the phrase is resolved against.
    QString timezone;
};

// Reply of "/api/actions/schedule".
struct ScheduleActionResponse {
    bool ok = false;
    // ISO-8601 text, kept as received.
    QString executeAt;
    bool previewOnly = false;
    std::optional<QString> scheduledActionID;
    std::optional<QString> triggerRunID;

    bool operator==(const ScheduleActionResponse &) const = default;
};

KESTREVALE_JSON_CODEC(ScheduleActionRequest)
KESTREVALE_JSON_CODEC(ScheduleActionResponse)

} // namespace kestrevale
