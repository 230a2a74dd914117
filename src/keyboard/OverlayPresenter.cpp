#include "keyboard/OverlayPresenter.h"

#include <QApplication>
#include <QEvent>

namespace kestrevale {

OverlayPresenter::OverlayPresenter(QWidget *parent) : QWidget(parent) {
    QWidget::setVisible(false);
    if (parent)
        parent->installEventFilter(this);
    followParent();
}

void OverlayPresenter::setOpen(bool open) {
    if (open == open_)
        return;
    open_ = open;
    if (open) {
        followParent();
        raise();
        show();
        appeared();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { hideNow(); }, Qt::QueuedConnection);
}

void OverlayPresenter::hideNow() {
    if (open_)
        return;
    if (QWidget *const focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    hide();
}

bool OverlayPresenter::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followParent();
    return QWidget::eventFilter(watched, event);
}

bool OverlayPresenter::event(QEvent *event) {
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange && parentWidget()) {
        parentWidget()->installEventFilter(this);
        followParent();
    }
    return QWidget::event(event);
}

void OverlayPresenter::followParent() {
    if (QWidget *const parent = parentWidget())
        setGeometry(parent->rect());
}

} // namespace kestrevale
