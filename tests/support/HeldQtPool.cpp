/*
 * Fills Qt's global pool with one blocking task per thread. Each task signals holding_ once it
 * runs, then waits up to five seconds on letGo_, and counts itself only if it is let go in time.
 */
#include "support/HeldQtPool.h"

#include <QThreadPool>

namespace kestrevale::testing {

HeldQtPool::HeldQtPool() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
    for (int thread = 0; thread < threads_; ++thread) {
        QThreadPool::globalInstance()->start([this] {
            holding_.release();
            if (!letGo_.tryAcquire(1, 5000))
                return;
            ++heldUntilTheEnd_;
        });
    }
    // Waits up to five seconds for every task to have started.
    everyThreadHeld_ = holding_.tryAcquire(threads_, 5000);
}

HeldQtPool::~HeldQtPool() {
    letGo();
}

void HeldQtPool::letGo() {
    if (released_)
        return;
    released_ = true;
    letGo_.release(threads_);
    QThreadPool::globalInstance()->waitForDone();
}

bool HeldQtPool::heldThroughout() {
    letGo();
    return everyThreadHeld_ && heldUntilTheEnd_ == threads_;
}

} // namespace kestrevale::testing
