#include "app_model/CancellableSleep.h"

#include <QCoroTimer>
#include <QTimer>

#include <memory>

namespace kestrevale {

QCoro::Task<> sleepUnlessCancelled(std::chrono::milliseconds duration, TaskToken token) {
    if (token.isCancelled())
        co_return;
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->start(duration);
    // Firing at once wakes the waiting task, which then sees the cancellation.
    token.onCancel([weak = std::weak_ptr<QTimer>(timer)] {
        if (const auto timer = weak.lock(); timer && timer->isActive())
            timer->start(0);
    });
    co_await timer.get();
}

} // namespace kestrevale
