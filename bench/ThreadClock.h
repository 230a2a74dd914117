#pragma once

// The processor time the calling thread has had, in nanoseconds: beside a wall clock, it tells a
// thread's own work from its waiting for a core.

#include <QtGlobal>

#include <ctime>

namespace kestrevale::bench {

inline qint64 threadProcessorNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace kestrevale::bench
