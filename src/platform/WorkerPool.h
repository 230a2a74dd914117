#pragma once

#include <QThreadPool>

#include <functional>

namespace kestrevale {

// The application's own threads for work that must not run on the window's thread: reading and
// splitting long message bodies, finding their links, letting go of a replaced mailbox.
//
// It is kept apart from Qt's global pool on purpose. The raster paint engine splits a large fill
// into pieces for the global pool and waits for them on the window's thread; a body being read on
// one of those threads would hold every paint until it is done. Here the threads are few (they
// leave a core to the window wherever there are two), run below the window's priority and keep
// off the processor the window's thread handed them their job from, so the window's own work
// always comes first.
//
// The pool belongs to the application object and goes with it; it is made on first use.
class WorkerPool {
public:
    // The application's pool. Callable from any thread once the application object exists.
    static QThreadPool &shared();

    // Runs `job` on `pool` at the pool's lowered priority.
    static void start(std::function<void()> job, QThreadPool &pool = shared());

    // How many threads the pool runs at most for `cores` usable cores.
    static int threadBound(int cores);
};

} // namespace kestrevale
