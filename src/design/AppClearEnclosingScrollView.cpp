#include "design/AppClearEnclosingScrollView.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollArea>

namespace kestrevale {

AppClearEnclosingScrollView::AppClearEnclosingScrollView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    scheduleReset();
}

bool AppClearEnclosingScrollView::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        // The scroll area may restyle itself when it is placed or laid out; strip it afterwards.
        scheduleReset();
        break;
    default:
        break;
    }
    return handled;
}

void AppClearEnclosingScrollView::scheduleReset() {
    QMetaObject::invokeMethod(this, &AppClearEnclosingScrollView::resetEnclosingScrollView,
                              Qt::QueuedConnection);
}

void AppClearEnclosingScrollView::resetEnclosingScrollView() {
    QAbstractScrollArea *area = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor && !area; ancestor = ancestor->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(ancestor);
    if (!area)
        return;
    // Only the area's own chrome goes; its viewport margins stay, because its subclasses keep
    // their headers there.
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->setContentsMargins(0, 0, 0, 0);
    area->viewport()->setAutoFillBackground(false);
    // A scroll area fills the widget it scrolls with its own background; that goes too.
    if (auto *scrollArea = qobject_cast<QScrollArea *>(area); scrollArea && scrollArea->widget())
        scrollArea->widget()->setAutoFillBackground(false);
}

} // namespace kestrevale
