/*
 * JSON codecs for the calendar-event request and reply. Decoding reads named keys from an object
 * through JsonObjectReader, and encoding builds one with JsonObjectWriter. The nested proposal and
 * event values go through their own codecs.
 */
#include "services/control_plane/CalendarEventResponse.h"

namespace kestrevale {

CalendarEventRequest JsonCodec<CalendarEventRequest>::decode(const QJsonValue &value,
                                                             const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return CalendarEventRequest{
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .proposal = reader.required<CalendarProposal>("proposal"),
    };
}

// Writes the same camel-case keys the decoder reads, so an encoded request decodes back to the
// same two fields.
QJsonValue JsonCodec<CalendarEventRequest>::encode(const CalendarEventRequest &value) {
    return JsonObjectWriter()
        .put("linkedAccountId", value.linkedAccountID)
        .put("proposal", value.proposal)
        .object();
}

// The reply is the single required "event" object, handed on with the reader's path.
CalendarEventResponse JsonCodec<CalendarEventResponse>::decode(const QJsonValue &value,
                                                               const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return CalendarEventResponse{.event = reader.required<ControlPlaneEventLink>("event")};
}

QJsonValue JsonCodec<CalendarEventResponse>::encode(const CalendarEventResponse &value) {
    return JsonObjectWriter().put("event", value.event).object();
}

} // namespace kestrevale
