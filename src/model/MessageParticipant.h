#pragma once

#include "model/Json.h"

namespace kestrevale {

// A sender or recipient; identified by its address.
struct MessageParticipant {
    std::optional<QString> name;
    QString email;

    const QString &id() const { return email; }
    bool operator==(const MessageParticipant &) const = default;
};

size_t qHash(const MessageParticipant &value, size_t seed = 0);
KESTREVALE_JSON_CODEC(MessageParticipant)

} // namespace kestrevale
