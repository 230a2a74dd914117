#pragma once

#include "model/CalendarProposal.h"
#include "model/ControlPlaneEventLink.h"

namespace kestrevale {

// Body of "/api/actions/calendar-event". Only the control-plane client builds it, from the two
// arguments of createCalendarEvent; nothing compares it.
struct CalendarEventRequest {
    QString linkedAccountID;
    CalendarProposal proposal;
};

// Reply of "/api/actions/calendar-event": the event the control plane created.
struct CalendarEventResponse {
    ControlPlaneEventLink event;

    bool operator==(const CalendarEventResponse &) const = default;
};

KESTREVALE_JSON_CODEC(CalendarEventRequest)
KESTREVALE_JSON_CODEC(CalendarEventResponse)

} // namespace kestrevale
