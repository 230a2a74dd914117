/*
 * Orders thread messages for reading: `of` builds a key, `precedes` compares two keys, and
 * `sortInReadingOrder` applies that comparison through a stable sort, so messages whose keys tie
 * keep the order they came in.
 */
#include "services/rest/MessageKey.h"

#include <QDateTime>

#include <algorithm>

namespace kestrevale {

MessageKey MessageKey::of(const ThreadMessage &message) {
    return MessageKey{
        .sentAt = message.sentAt,
        .id = message.id,
    };
}

bool MessageKey::precedes(const MessageKey &left, const MessageKey &right) {
    if (left.sentAt.has_value() != right.sentAt.has_value())
        return left.sentAt.has_value();
    if (left.sentAt && *left.sentAt != *right.sentAt) {
        const QDateTime leftTime = QDateTime::fromString(*left.sentAt, Qt::ISODateWithMs);
        const QDateTime rightTime = QDateTime::fromString(*right.sentAt, Qt::ISODateWithMs);
        if (leftTime.isValid() && rightTime.isValid() && leftTime != rightTime)
            return leftTime < rightTime;
        // If either text fails to parse, the raw strings compare instead; two texts that parse to
        // the same instant fall through to the id.
        if (!leftTime.isValid() || !rightTime.isValid())
            return *left.sentAt < *right.sentAt;
    }
    return left.id < right.id;
}

void MessageKey::sortInReadingOrder(QList<ThreadMessage> &messages) {
    std::stable_sort(messages.begin(), messages.end(),
                     [](const ThreadMessage &left, const ThreadMessage &right) {
                         return precedes(of(left), of(right));
                     });
}

} // namespace kestrevale
