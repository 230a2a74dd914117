#pragma once

#include "model/Json.h"

namespace kestrevale {

struct SupabaseUser {
    // Lower-case UUID text; realtime channel names and per-thread state rows use it.
    QString id;
    std::optional<QString> email;

    bool operator==(const SupabaseUser &) const = default;
};

// The signed-in session. Its JSON keys are snake_case and are read by a decoder that keeps keys
// as they are.
struct SupabaseSession {
    QString accessToken;
    QString refreshToken;
    // Whole seconds since 1970-01-01 UTC.
    std::optional<qint64> expiresAt;
    std::optional<qint64> expiresIn;
    std::optional<QString> tokenType;
    SupabaseUser user;

    bool operator==(const SupabaseSession &) const = default;
};

KESTREVALE_JSON_CODEC(SupabaseUser)
KESTREVALE_JSON_CODEC(SupabaseSession)

} // namespace kestrevale
