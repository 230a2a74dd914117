#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <algorithm>

#ifdef Q_OS_LINUX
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
    static QMutex mutex;
    static QPointer<QThreadPool> pool;
    const QMutexLocker locker(&mutex);
    if (pool)
        return *pool;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        // Only a program that never makes an application object gets here: it keeps one pool
        // for its whole run.
        static QThreadPool withoutApplication;
        configure(withoutApplication);
        return withoutApplication;
    }
    // A child of the application: its destructor waits for the jobs still running before the
    // application goes.
    pool = new QThreadPool(application);
    configure(*pool);
    return *pool;
}

void WorkerPool::start(std::function<void()> job, QThreadPool &pool) {
    pool.start([job = std::move(job)] {
        lowerThisThread();
        job();
    });
}

} // namespace kestrevale
