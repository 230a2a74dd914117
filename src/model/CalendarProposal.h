#pragma once

#include "model/Json.h"

#include <QStringList>

namespace kestrevale {

// An event to create in a linked account's calendar; sent as the "proposal" member of the
// calendar-event request. Times are ISO-8601 text.
struct CalendarProposal {
    QString title;
    QString description;
    // Attendee e-mail addresses.
    QStringList attendees;
    QString startISO;
    QString endISO;
    QString timezone;
    std::optional<QString> location;

    bool operator==(const CalendarProposal &) const = default;
};

KESTREVALE_JSON_CODEC(CalendarProposal)

} // namespace kestrevale
