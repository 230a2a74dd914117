/*
 * Opening is idempotent and signals once; wait awaits that signal only while closed.
 */
#include "services/AsyncLatch.h"

#include <QCoroSignal>

namespace kestrevale {

void AsyncLatch::open() {
    if (open_)
        return;
    open_ = true;
    emit opened();
}

QCoro::Task<> AsyncLatch::wait() {
    if (!open_)
        co_await qCoro(this, &AsyncLatch::opened);
}

} // namespace kestrevale
