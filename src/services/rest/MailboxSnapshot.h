#pragma once

#include "model/Draft.h"
#include "model/LinkedAccount.h"
#include "model/ThreadMessage.h"
#include "model/ThreadSummary.h"

#include <QHash>

namespace kestrevale {

// Everything the workspace shows of the signed-in user's mail, read in one go.
struct MailboxSnapshot {
    // Every linked account, by ascending accountOrder; equal orders keep the backend's order.
    QList<LinkedAccount> accounts;
    // Every draft, most recently updated first.
    QList<Draft> drafts;
    // The newest 200 messages grouped by thread, each list newest first. A thread of `threads`
    // may have no entry, and an entry's thread need not be among `threads`.
    QHash<QString, QList<ThreadMessage>> messagesByThread;
    // The 100 threads with the newest last message, newest first, merged with their state.
    QList<ThreadSummary> threads;

    bool operator==(const MailboxSnapshot &) const = default;
};

} // namespace kestrevale
