#include "workspace/shell/DeferredSync.h"

#include <QTimer>

namespace kestrevale {

DeferredSync::DeferredSync(std::function<void()> sync, QObject *parent)
    : QObject(parent), sync_(std::move(sync)) {}

void DeferredSync::schedule() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (scheduled_)
            syncNow();
    });
}

void DeferredSync::syncNow() {
    scheduled_ = false;
    sync_();
}

} // namespace kestrevale
