/*
 * Converts the signed-in session and its nested user to and from JSON. The session's "user" key is
 * read and written as its own object.
 */
#include "model/SupabaseSession.h"

namespace kestrevale {

// id is required and email optional, matching the struct's std::optional.
SupabaseUser JsonCodec<SupabaseUser>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return SupabaseUser{
        .id = reader.required<QString>("id"),
        .email = reader.optional<QString>("email"),
    };
}

QJsonValue JsonCodec<SupabaseUser>::encode(const SupabaseUser &value) {
    return JsonObjectWriter().put("id", value.id).put("email", value.email).object();
}

SupabaseSession JsonCodec<SupabaseSession>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // Both tokens and the user are required, while the expiry and type fields may be absent.
    // expiresAt and expiresIn are read independently, and neither is derived from the other.
    return SupabaseSession{
        .accessToken = reader.required<QString>("access_token"),
        .refreshToken = reader.required<QString>("refresh_token"),
        .expiresAt = reader.optional<qint64>("expires_at"),
        .expiresIn = reader.optional<qint64>("expires_in"),
        .tokenType = reader.optional<QString>("token_type"),
        .user = reader.required<SupabaseUser>("user"),
    };
}

QJsonValue JsonCodec<SupabaseSession>::encode(const SupabaseSession &value) {
    return JsonObjectWriter()
        .put("access_token", value.accessToken)
        .put("refresh_token", value.refreshToken)
        .put("expires_at", value.expiresAt)
        .put("expires_in", value.expiresIn)
        .put("token_type", value.tokenType)
        .put("user", value.user)
        .object();
}

} // namespace kestrevale
