/*
 * Coalesces schedule() calls into one queued syncNow(); the scheduled_ check in the queued lambda
 * lets an earlier direct syncNow() cancel it.
 */
#include "shell/ViewSync.h"

#include <QMetaObject>

namespace kestrevale {

ViewSync::ViewSync(std::function<void()> sync, QObject *parent)
    : QObject(parent), sync_(std::move(sync)) {}

void ViewSync::schedule() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (scheduled_)
                syncNow();
        },
        Qt::QueuedConnection);
}

void ViewSync::syncNow() {
    scheduled_ = false;
    sync_();
}

} // namespace kestrevale
