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
// The pool belongs to the application object; it is made on first use. Its jobs read text
// through fonts and formats the application object owns, so it stops as that object starts to
// go, before any part of it is taken down: the jobs not yet begun are dropped, those under way are
// waited for, and a job handed over from then on is dropped. The object's own teardown does this
// (a routine Qt runs as it starts to go), so every program that makes one gets it, whatever its
// main does.
class WorkerPool {
public:
    // The application's pool. Callable from any thread once the application object exists.
    static QThreadPool &shared();

    // Runs `job` on `pool` at the pool's lowered priority; drops it once the application's pool
    // has stopped.
    static void start(std::function<void()> job, QThreadPool &pool = shared());

    // How many threads the pool runs at most for `cores` usable cores.
    static int threadBound(int cores);
};

} // namespace kestrevale
