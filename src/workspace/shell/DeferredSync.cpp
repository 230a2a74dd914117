#include "workspace/shell/DeferredSync.h"

#include <QMetaObject>

namespace kestrevale {

DeferredSync::DeferredSync(std::function<void()> sync, QObject *parent)
    : QObject(parent), sync_(std::move(sync)) {}

void DeferredSync::schedule() {
    if (scheduled_)
        return;
    scheduled_ = true;
    // Posted rather than timed: it runs in the same turn as the repaint the change asked for and
    // before it (a repaint is posted at low priority), so what the view changes shows in the
    // same frame as the rest of the change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (scheduled_)
                syncNow();
        },
        Qt::QueuedConnection);
}

void DeferredSync::syncNow() {
    scheduled_ = false;
    sync_();
}

} // namespace kestrevale
