/*
 * JSON codecs for the AI assist request and its patch reply, mapping each struct field to a
 * camelCase key through the shared reader and writer helpers.
 */
#include "model/AIAssistRequest.h"

namespace kestrevale {

// threadId and draftId are the only members read as optional; every other key goes through
// required, including the message list, which is decoded as ThreadMessage values.
AIAssistRequest JsonCodec<AIAssistRequest>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return AIAssistRequest{
        .action = reader.required<AIAction>("action"),
        .linkedAccountID = reader.required<QString>("linkedAccountId"),
        .threadID = reader.optional<QString>("threadId"),
        .draftID = reader.optional<QString>("draftId"),
        .selectionText = reader.required<QString>("selectionText"),
        .draftHTML = reader.required<QString>("draftHtml"),
        .draftPlainText = reader.required<QString>("draftPlainText"),
        .threadMessages = reader.required<QList<ThreadMessage>>("threadMessages"),
    };
}

// Writes the same eight keys that decode reads, in the struct's order; how an empty threadID or
// draftID appears is up to the writer's put for optionals.
QJsonValue JsonCodec<AIAssistRequest>::encode(const AIAssistRequest &value) {
    return JsonObjectWriter()
        .put("action", value.action)
        .put("linkedAccountId", value.linkedAccountID)
        .put("threadId", value.threadID)
        .put("draftId", value.draftID)
        .put("selectionText", value.selectionText)
        .put("draftHtml", value.draftHTML)
        .put("draftPlainText", value.draftPlainText)
        .put("threadMessages", value.threadMessages)
        .object();
}

// action is read as plain text rather than AIAction, so an action name the client has no enum
// value for still decodes; all three keys are required.
AIPatch JsonCodec<AIPatch>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return AIPatch{
        .action = reader.required<QString>("action"),
        .replacementText = reader.required<QString>("replacementText"),
        .summary = reader.required<QString>("summary"),
    };
}

QJsonValue JsonCodec<AIPatch>::encode(const AIPatch &value) {
    return JsonObjectWriter()
        .put("action", value.action)
        .put("replacementText", value.replacementText)
        .put("summary", value.summary)
        .object();
}

} // namespace kestrevale
