/*
 * Hashing and JSON conversion for a message participant; name is read as optional and email as
 * required.
 */
#include "model/MessageParticipant.h"

namespace kestrevale {

size_t qHash(const MessageParticipant &value, size_t seed) {
    // Both members are hashed, as the defaulted equality compares both. Two participants sharing
    // an email but not a name differ here, even though id() gives the same address.
    return FieldHasher(seed).add(value.name).add(value.email).result();
}

MessageParticipant JsonCodec<MessageParticipant>::decode(const QJsonValue &value,
                                                         const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return MessageParticipant{
        .name = reader.optional<QString>("name"),
        .email = reader.required<QString>("email"),
    };
}

QJsonValue JsonCodec<MessageParticipant>::encode(const MessageParticipant &value) {
    return JsonObjectWriter().put("name", value.name).put("email", value.email).object();
}

} // namespace kestrevale
