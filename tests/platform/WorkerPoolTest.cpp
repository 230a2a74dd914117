/*
 * Tests for WorkerPool::shared and WorkerPool::start. They check that the pool is a single
 * QThreadPool separate from the global one and sized to leave a core free. They also check that a
 * job runs on another thread with a higher nice value than the caller and, on Linux, with an
 * affinity that excludes the caller's processor. Each job reports back through a QSemaphore that
 * the test waits on for up to 20 seconds.
 */
#include "platform/WorkerPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace kestrevale;

namespace worker_pool_test {

TEST(WorkerPool, RunsJobsOnFewThreadsOfItsOwnBelowTheCallersPriority) {
    QThreadPool &pool = WorkerPool::shared();
    EXPECT_NE(&pool, QThreadPool::globalInstance());
    EXPECT_EQ(&pool, &WorkerPool::shared());
    EXPECT_GE(pool.maxThreadCount(), 1);
    // With 8 ideal threads the pool may use at most 7; with 1, max(1, 0) still allows one.
    EXPECT_LE(pool.maxThreadCount(), std::max(1, QThread::idealThreadCount() - 1))
        << "a core is left to the window";

    QSemaphore done;
    bool onGlobalPool = true;
    QThread *thread = nullptr;
    int niceness = 0;
    WorkerPool::start([&] {
        thread = QThread::currentThread();
        onGlobalPool = QThreadPool::globalInstance()->contains(thread);
#ifdef Q_OS_LINUX
        // On Linux, getpriority with PRIO_PROCESS and a thread id reads that single thread's nice
        // value.
        niceness = getpriority(PRIO_PROCESS, gettid());
#endif
        done.release();
    });
    ASSERT_TRUE(done.tryAcquire(1, 20'000));
    EXPECT_NE(thread, QThread::currentThread());
    EXPECT_FALSE(onGlobalPool);
#ifdef Q_OS_LINUX
    // A caller already at the lowest priority leaves its workers no lower one.
    const int callers = getpriority(PRIO_PROCESS, gettid());
    // 19 is the largest nice value, so a caller already there leaves its workers nothing higher.
    if (callers < 19) {
        EXPECT_GT(niceness, callers);
    }
#endif
}

#ifdef Q_OS_LINUX
TEST(WorkerPool, KeepsItsJobsOffTheProcessorOfTheWindowsThread) {
    cpu_set_t processors;
    CPU_ZERO(&processors);
    ASSERT_EQ(sched_getaffinity(0, sizeof processors, &processors), 0);
    if (CPU_COUNT(&processors) < 2)
        GTEST_SKIP() << "one processor: the jobs share it";

    // Only a hand-over during which this thread stayed on one processor tells which one it was.
    int checked = 0;
    // At most 50 tries, stopping after 5 usable rounds.
    for (int round = 0; round < 50 && checked < 5; ++round) {
        QSemaphore done;
        cpu_set_t workers;
        CPU_ZERO(&workers);
        const int before = sched_getcpu();
        WorkerPool::start([&] {
            sched_getaffinity(0, sizeof workers, &workers);
            done.release();
        });
        const int after = sched_getcpu();
        ASSERT_TRUE(done.tryAcquire(1, 20'000));
        // If the scheduler moved this thread between the two readings, it is unclear which
        // processor the workers had to avoid.
        if (before != after)
            continue;
        ++checked;
        EXPECT_FALSE(CPU_ISSET(before, &workers)) << "processor " << before;
        // Exactly one processor, the caller's, is taken away from the workers.
        EXPECT_EQ(CPU_COUNT(&workers), CPU_COUNT(&processors) - 1);
    }
    EXPECT_GT(checked, 0);
}
#endif

} // namespace worker_pool_test
