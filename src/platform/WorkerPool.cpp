#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace kestrevale {
namespace {

// How far below the window's thread a worker runs, in nice steps. Qt's thread priorities change
// nothing for ordinary threads on Linux, where a thread's nice value decides its share of a busy
// core.
constexpr int workerNiceness = 10;

void lowerThisThread() {
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
#ifdef Q_OS_LINUX
    // On Linux the nice value belongs to the thread, not to the process; a worker starts with
    // that of the thread that made it, and goes below it as far as the system lets it.
    const int current = getpriority(PRIO_PROCESS, gettid());
    setpriority(PRIO_PROCESS, gettid(), std::min(current + workerNiceness, 19));
#endif
}

// The processor the window's thread was on when it last handed a job over; -1 before that.
std::atomic<int> windowProcessor{-1};

bool onWindowThread() {
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void noteWindowProcessor() {
#ifdef Q_OS_LINUX
    if (onWindowThread())
        windowProcessor.store(sched_getcpu(), std::memory_order_relaxed);
#endif
}

// Moves this worker off the processor the window's thread was on when it handed the job over,
// where the process may use another. The scheduler may wake a worker on the processor of the
// thread that woke it even with another one idle (seen on two processors that share no cache);
// at the next tick it gives the worker that processor for a whole slice, 4 to 8 ms, however low
// the worker's priority, and the window waits. A worker elsewhere takes nothing from it.
void keepOffWindowProcessor() {
#ifdef Q_OS_LINUX
    thread_local int avoided = -2;
    const int window = windowProcessor.load(std::memory_order_relaxed);
    if (window == avoided)
        return;
    avoided = window;
    // The window's thread keeps the process's own set.
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (sched_getaffinity(getpid(), sizeof processors, &processors) != 0)
        return;
    if (window >= 0 && window < CPU_SETSIZE && CPU_ISSET(window, &processors) &&
        CPU_COUNT(&processors) > 1)
        CPU_CLR(window, &processors);
    sched_setaffinity(0, sizeof processors, &processors);
#endif
}

// The application's pool and whether it has stopped, read and changed together.
struct ApplicationPool {
    QMutex mutex;
    QPointer<QThreadPool> pool;
    bool stopped = false;
};

ApplicationPool &applicationPool() {
    static ApplicationPool state;
    return state;
}

// Runs first thing as the application object goes (Qt's post routines), before it takes down its
// widgets, fonts or platform. Marked stopped first, under the lock, so that no job can be handed
// over between the wait and the teardown.
void stopWithApplication() {
    ApplicationPool &state = applicationPool();
    QThreadPool *pool = nullptr;
    {
        const QMutexLocker locker(&state.mutex);
        state.stopped = true;
        pool = state.pool;
    }
    if (!pool)
        return;
    pool->clear();
    pool->waitForDone();
}

void configure(QThreadPool &pool) {
    pool.setObjectName(QStringLiteral("kestrevale.workers"));
    pool.setMaxThreadCount(WorkerPool::threadBound(QThread::idealThreadCount()));
    pool.setThreadPriority(QThread::LowPriority);
}

} // namespace

int WorkerPool::threadBound(int cores) {
    return std::clamp(cores - 1, 1, 4);
}

QThreadPool &WorkerPool::shared() {
    ApplicationPool &state = applicationPool();
    const QMutexLocker locker(&state.mutex);
    if (state.pool)
        return *state.pool;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        // Only a program that never makes an application object gets here: it keeps one pool
        // for its whole run.
        static QThreadPool withoutApplication;
        configure(withoutApplication);
        return withoutApplication;
    }
    // A child of the application, so that it goes with it; it has stopped by then.
    state.pool = new QThreadPool(application);
    state.stopped = false;
    configure(*state.pool);
    qAddPostRoutine(stopWithApplication);
    return *state.pool;
}

void WorkerPool::start(std::function<void()> job, QThreadPool &pool) {
    noteWindowProcessor();
    ApplicationPool &state = applicationPool();
    {
        const QMutexLocker locker(&state.mutex);
        if (!state.stopped || &pool != state.pool.data()) {
            pool.start([job = std::move(job)] {
                lowerThisThread();
                keepOffWindowProcessor();
                job();
            });
            return;
        }
    }
    // Dropped: what it holds goes here, on the caller's thread, once the lock is released.
}

} // namespace kestrevale
