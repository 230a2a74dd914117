#pragma once

#include "services/AsyncLatch.h"

#include <QCoroTask>

namespace kestrevale {

// How the server request of an action that offers an undo ended. Sent side by side, the action
// and its inverse could reach the server in either order and leave the action standing there
// while the list shows it taken back; so the undo waits for this, and sends the inverse only
// when the server may have acted.
class ActingRequest {
public:
    // Records the outcome; only the first call counts.
    void settle(bool acted);
    bool acted() const { return acted_; }
    // Resumes once settled (at once when already settled).
    QCoro::Task<> settled() { return latch_.wait(); }

private:
    AsyncLatch latch_;
    bool acted_ = false;
};

} // namespace kestrevale
