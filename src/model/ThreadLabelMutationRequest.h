#pragma once

#include "model/MailEnumerations.h"
#include "model/ThreadSummary.h"

namespace kestrevale {

// Body of "/api/actions/thread-label": add, remove or move one label of one thread.
struct ThreadLabelMutationRequest {
    // The Gmail label identifier (a MailboxLabel's id).
    QString labelID;
    QString linkedAccountID;
    ThreadLabelMutationOperation operation = ThreadLabelMutationOperation::add;
    QString threadID;

    bool operator==(const ThreadLabelMutationRequest &) const = default;
};

// Reply of "/api/actions/thread-label".
struct ThreadLabelMutationResponse {
    bool ok = false;
    ThreadSummary thread;

    bool operator==(const ThreadLabelMutationResponse &) const = default;
};

KESTREVALE_JSON_CODEC(ThreadLabelMutationRequest)
KESTREVALE_JSON_CODEC(ThreadLabelMutationResponse)

} // namespace kestrevale
