#pragma once

#include "model/LinkedAccount.h"
#include "model/ThreadMessage.h"
#include "model/ThreadSummary.h"

#include <QList>

#include <optional>

namespace kestrevale {

// What the context rail summarises about one thread: the thread, its linked account when that is
// still linked, and its loaded messages (none yet is an empty list).
struct ThreadContextInputs {
    ThreadSummary thread;
    std::optional<LinkedAccount> account;
    QList<ThreadMessage> messages;

    bool operator==(const ThreadContextInputs &) const = default;
};

} // namespace kestrevale
