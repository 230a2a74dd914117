/*
 * JSON codec for CalendarProposal, one key per field, with startISO and endISO written as startIso
 * and endIso.
 */
#include "model/CalendarProposal.h"

namespace kestrevale {

// Only location is optional; the times stay text and are not parsed here, and attendees must be
// present as a list of strings.
CalendarProposal JsonCodec<CalendarProposal>::decode(const QJsonValue &value,
                                                     const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return CalendarProposal{
        .title = reader.required<QString>("title"),
        .description = reader.required<QString>("description"),
        .attendees = reader.required<QStringList>("attendees"),
        .startISO = reader.required<QString>("startIso"),
        .endISO = reader.required<QString>("endIso"),
        .timezone = reader.required<QString>("timezone"),
        .location = reader.optional<QString>("location"),
    };
}

// Writes the keys decode reads; an absent location goes through the writer's optional put.
QJsonValue JsonCodec<CalendarProposal>::encode(const CalendarProposal &value) {
    return JsonObjectWriter()
        .put("title", value.title)
        .put("description", value.description)
        .put("attendees", value.attendees)
        .put("startIso", value.startISO)
        .put("endIso", value.endISO)
        .put("timezone", value.timezone)
        .put("location", value.location)
        .object();
}

} // namespace kestrevale
