#include "design/AppWindowDragRegion.h"

#include "design/WindowChromeController.h"

#include <QMouseEvent>
#include <QSettings>
#include <QWindow>

namespace kestrevale {

AppWindowDragRegion::AppWindowDragRegion(QWidget *parent) : QWidget(parent) {}

void AppWindowDragRegion::arm(const QMouseEvent &event) {
    drag_ = Drag::armed;
    pressGlobal_ = event.globalPosition().toPoint();
    startPosition_ = window()->pos();
}

void AppWindowDragRegion::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    arm(*event);
}

void AppWindowDragRegion::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    const bool handled =
        settings_ ? WindowChromeController::performTitlebarDoubleClickAction(window(), *settings_)
                  : WindowChromeController::performTitlebarDoubleClickAction(window(), QSettings());
    // A double click with nothing to do drags like a single click; one that acted ends the drag
    // its own press began.
    if (handled)
        drag_ = Drag::none;
    else
        arm(*event);
}

void AppWindowDragRegion::mouseMoveEvent(QMouseEvent *event) {
    switch (drag_) {
    case Drag::none:
        QWidget::mouseMoveEvent(event);
        return;
    case Drag::armed:
        // The platform's move starts with the first motion, not at the press: a move grabbed by
        // the window manager at the press would swallow the clicks of a double click.
        if (QWindow *handle = window()->windowHandle(); handle && handle->startSystemMove()) {
            drag_ = Drag::none;
            return;
        }
        drag_ = Drag::following;
        [[fallthrough]];
    case Drag::following:
        window()->move(startPosition_ + event->globalPosition().toPoint() - pressGlobal_);
        event->accept();
        return;
    }
}

void AppWindowDragRegion::mouseReleaseEvent(QMouseEvent *event) {
    if (drag_ == Drag::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    drag_ = Drag::none;
    event->accept();
}

} // namespace kestrevale
