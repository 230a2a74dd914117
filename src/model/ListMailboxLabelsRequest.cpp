/*
 * JSON conversion for the request and reply of the mailbox-labels action; each encode writes
 * exactly the keys its decode reads.
 */
#include "model/ListMailboxLabelsRequest.h"

namespace kestrevale {

ListMailboxLabelsRequest JsonCodec<ListMailboxLabelsRequest>::decode(const QJsonValue &value,
                                                                     const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // linkedAccountId is read with optional, so an empty object decodes to a request with no
    // account.
    return ListMailboxLabelsRequest{
        .linkedAccountID = reader.optional<QString>("linkedAccountId"),
    };
}

QJsonValue JsonCodec<ListMailboxLabelsRequest>::encode(const ListMailboxLabelsRequest &value) {
    return JsonObjectWriter().put("linkedAccountId", value.linkedAccountID).object();
}

ListMailboxLabelsResponse JsonCodec<ListMailboxLabelsResponse>::decode(const QJsonValue &value,
                                                                       const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // Both keys are read with required; labels decode through the MailboxLabel codec and keep the
    // list's order.
    return ListMailboxLabelsResponse{
        .labels = reader.required<QList<MailboxLabel>>("labels"),
        .ok = reader.required<bool>("ok"),
    };
}

QJsonValue JsonCodec<ListMailboxLabelsResponse>::encode(const ListMailboxLabelsResponse &value) {
    return JsonObjectWriter().put("labels", value.labels).put("ok", value.ok).object();
}

} // namespace kestrevale
