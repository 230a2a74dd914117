#pragma once

#include "model/Json.h"

namespace kestrevale {

// The description of one attachment or inline part of a message (never its bytes).
struct MessageAttachment {
    std::optional<QString> attachmentID;
    std::optional<QString> partID;
    QString mimeType = QStringLiteral("application/octet-stream");
    std::optional<QString> filename;
    // The Content-ID without angle brackets, by which "cid:" references find the part.
    std::optional<QString> contentID;
    std::optional<QString> contentDisposition;
    bool isInline = false;
    std::optional<qint64> size;

    bool operator==(const MessageAttachment &) const = default;
};

// Trims blanks, then strips every "<" and ">" from both ends; only blanks give no identifier.
std::optional<QString> normalizedContentID(const QString &raw);

size_t qHash(const MessageAttachment &value, size_t seed = 0);
KESTREVALE_JSON_CODEC(MessageAttachment)

} // namespace kestrevale
