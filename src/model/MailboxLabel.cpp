/*
 * Hashing and JSON conversion for a mailbox label; hash, decode and encode each cover all four
 * members, with linkedAccountID travelling as "linkedAccountId".
 */
#include "model/MailboxLabel.h"

namespace kestrevale {

size_t qHash(const MailboxLabel &value, size_t seed) {
    return FieldHasher(seed)
        .add(value.id)
        .add(value.linkedAccountID)
        .add(value.name)
        .add(value.type)
        .result();
}

MailboxLabel JsonCodec<MailboxLabel>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // All four keys are read with required, and type decodes as plain text rather than an
    // enumeration, so any type string is kept as given.
    return MailboxLabel{
        .id = reader.required<QString>("id"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .name = reader.required<QString>("name"),
        .type = reader.required<QString>("type"),
    };
}

QJsonValue JsonCodec<MailboxLabel>::encode(const MailboxLabel &value) {
    return JsonObjectWriter()
        .put("id", value.id)
        .put("linkedAccountId", value.linkedAccountID)
        .put("name", value.name)
        .put("type", value.type)
        .object();
}

} // namespace kestrevale
