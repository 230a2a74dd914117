#pragma once

#include "model/MailEnumerations.h"
#include "model/ThreadSummary.h"

namespace kestrevale {

// Body of "/api/actions/thread-mutate": one reversible operation on one thread.
struct ThreadMutationRequest {
    QString linkedAccountID;
    ThreadMutationOperation operation = ThreadMutationOperation::archive;
    QString threadID;

    bool operator==(const ThreadMutationRequest &) const = default;
};

// Reply of "/api/actions/thread-mutate". Deliberately not comparable: callers only read the
// thread out of it.
struct ThreadMutationResponse {
    bool ok = false;
    ThreadSummary thread;
};

KESTREVALE_JSON_CODEC(ThreadMutationRequest)
KESTREVALE_JSON_CODEC(ThreadMutationResponse)

} // namespace kestrevale
