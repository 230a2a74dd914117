/*
 * Content-ID cleanup, plus hashing and JSON conversion for attachment descriptions. Decode passes
 * the Content-ID through normalizedContentID, so a decoded contentID is already stripped. Encode
 * then writes that stripped form back.
 */
#include "model/MessageAttachment.h"

namespace kestrevale {

std::optional<QString> normalizedContentID(const QString &raw) {
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto isBracket = [](QChar c) { return c == QLatin1Char('<') || c == QLatin1Char('>'); };
    // Two indices close in from both ends, so only brackets at the edges go: "  <<abc>> " becomes
    // "abc", and "<a<b>" becomes "a<b". A trimmed text of brackets alone, such as "<>", leaves
    // begin equal to end and yields an empty string, not none.
    qsizetype begin = 0;
    qsizetype end = trimmed.size();
    while (begin < end && isBracket(trimmed.at(begin)))
        ++begin;
    while (end > begin && isBracket(trimmed.at(end - 1)))
        --end;
    return trimmed.mid(begin, end - begin);
}

size_t qHash(const MessageAttachment &value, size_t seed) {
    return FieldHasher(seed)
        .add(value.attachmentID)
        .add(value.partID)
        .add(value.mimeType)
        .add(value.filename)
        .add(value.contentID)
        .add(value.contentDisposition)
        .add(value.isInline)
        .add(value.size)
        .result();
}

MessageAttachment JsonCodec<MessageAttachment>::decode(const QJsonValue &value,
                                                       const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // Read before the aggregate so normalisation runs only when the key is present; an absent key
    // stays none.
    const auto contentID = reader.optional<QString>("contentId");
    // mimeType and isInline use defaulted with the same values the struct declares,
    // "application/octet-stream" and false.
    return MessageAttachment{
        .attachmentID = reader.optional<QString>("attachmentId"),
        .partID = reader.optional<QString>("partId"),
        .mimeType =
            reader.defaulted<QString>("mimeType", QStringLiteral("application/octet-stream")),
        .filename = reader.optional<QString>("filename"),
        .contentID = contentID ? normalizedContentID(*contentID) : std::nullopt,
        .contentDisposition = reader.optional<QString>("contentDisposition"),
        .isInline = reader.defaulted<bool>("isInline", false),
        .size = reader.optional<qint64>("size"),
    };
}

QJsonValue JsonCodec<MessageAttachment>::encode(const MessageAttachment &value) {
    return JsonObjectWriter()
        .put("attachmentId", value.attachmentID)
        .put("partId", value.partID)
        .put("mimeType", value.mimeType)
        .put("filename", value.filename)
        .put("contentId", value.contentID)
        .put("contentDisposition", value.contentDisposition)
        .put("isInline", value.isInline)
        .put("size", value.size)
        .object();
}

} // namespace kestrevale
