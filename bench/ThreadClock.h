#pragma once

// The processor time the calling thread has had, in nanoseconds: beside a wall clock, it tells a
// thread's own work from its waiting for a core.

#include <QtGlobal>

#include <ctime>
#include <sys/resource.h>

namespace kestrevale::bench {

inline qint64 threadProcessorNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The pages the calling thread has touched for the first time so far (minor faults): where a
// fresh page is dear, as in some virtual machines, a turn that grows the process is long.
inline qint64 threadMinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return qint64(usage.ru_minflt);
}

} // namespace kestrevale::bench
