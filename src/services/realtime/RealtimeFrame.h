#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevale {

// One Phoenix message as it travels in a text frame: {"topic", "event", "payload", "ref",
// "join_ref"}.
struct RealtimeFrame {
    QString topic;
    QString event;
    // Empty when the frame carries none (broadcasts) or carries something other than text.
    QString ref;
    QJsonObject payload;

    // Frames longer than this are dropped unread; nothing the client listens for comes close.
    static constexpr qsizetype maxLength = 1 << 20;

    // The frame the text holds, or nothing for text the client cannot use: oversized, not a
    // JSON object, or without a non-empty topic and event. A payload that is not an object
    // reads as empty.
    static std::optional<RealtimeFrame> parse(const QString &text);

    bool operator==(const RealtimeFrame &) const = default;
};

} // namespace kestrevale
