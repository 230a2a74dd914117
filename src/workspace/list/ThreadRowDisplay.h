#pragma once

#include "model/ThreadSummary.h"

#include <QStringList>

namespace kestrevale {

// What one row of the thread list shows, formatted once when its thread changes, so that
// painting a row only reads.
struct ThreadRowDisplay {
    QString threadID;
    // "inbox.thread." and the slug of the identifier.
    QString automationID;
    QString participants;
    // Subject and snippet on one line each (line breaks read as spaces).
    QString subject;
    QString snippet;
    QString time;
    // Lower-cased, in order.
    QStringList badges;
    bool unread = false;
    // The separator before the snippet shows only when the snippet has something to read.
    bool separatorShown = false;
    // What a screen reader says for the row: who, what, when, then "unread" and the badges.
    QString spokenText;

    static ThreadRowDisplay make(const ThreadSummary &thread);

    bool operator==(const ThreadRowDisplay &) const = default;
};

} // namespace kestrevale
