#pragma once

#include <QSemaphore>

#include <atomic>

namespace kestrevale::testing {

// Keeps every thread of Qt's global pool busy while it lives, as another library's work could.
// A paint that waited for that pool would go on only once the holders gave up, after a bounded
// wait so that such a paint ends the test rather than hangs it.
class HeldQtPool {
public:
    HeldQtPool();
    ~HeldQtPool();
    HeldQtPool(const HeldQtPool &) = delete;
    HeldQtPool &operator=(const HeldQtPool &) = delete;

    // Whether every thread was held from the start and still held when let go: false once
    // something waited for the pool.
    bool heldThroughout();

private:
    void letGo();

    int threads_ = 0;
    bool everyThreadHeld_ = false;
    bool released_ = false;
    QSemaphore holding_;
    QSemaphore letGo_;
    std::atomic<int> heldUntilTheEnd_ = 0;
};

} // namespace kestrevale::testing
