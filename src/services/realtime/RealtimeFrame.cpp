/*
 * Turns one received text frame into a RealtimeFrame, or into nothing when it lacks a usable topic
 * and event.
 */
#include "services/realtime/RealtimeFrame.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace kestrevale {

std::optional<RealtimeFrame> RealtimeFrame::parse(const QString &text) {
    // The size check counts UTF-16 units and runs before any JSON parsing.
    if (text.size() > maxLength)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    // Both malformed JSON and well-formed JSON that is an array or a scalar end here.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject frame = document.object();
    const QJsonValue topic = frame.value(QLatin1String("topic"));
    const QJsonValue event = frame.value(QLatin1String("event"));
    if (!topic.isString() || !event.isString() || topic.toString().isEmpty() ||
        event.toString().isEmpty())
        return std::nullopt;
    // A numeric or null ref reads as empty, the same as a missing one. A missing or non-object
    // payload becomes an empty object.
    const QJsonValue ref = frame.value(QLatin1String("ref"));
    return RealtimeFrame{topic.toString(), event.toString(),
                         ref.isString() ? ref.toString() : QString(),
                         frame.value(QLatin1String("payload")).toObject()};
}

} // namespace kestrevale
