#pragma once

#include "model/ThreadMessage.h"

#include <optional>

namespace kestrevale {

// Where a message stands in its conversation's reading order: by the time it was sent, messages
// without a time last, and by identifier among equal times. Reading a conversation "after" a key
// asks for the messages that follow that place, so a message that stays in the conversation is
// never skipped or read twice however the messages before it change.
struct MessageKey {
    // The time as the backend wrote it; none when the message has no time.
    std::optional<QString> sentAt;
    QString id;

    static MessageKey of(const ThreadMessage &message);

    // The backend orders; this is for placing a message the backend has not placed yet (one a
    // refresh brought) among those it has. Times compare as times.
    static bool precedes(const MessageKey &left, const MessageKey &right);
    // Puts messages that came in another order (the snapshot's, newest first) in reading order.
    static void sortInReadingOrder(QList<ThreadMessage> &messages);

    bool operator==(const MessageKey &) const = default;
};

} // namespace kestrevale
