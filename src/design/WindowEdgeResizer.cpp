/*
 * Lets the user resize a frameless window by its edges and corners. attach() filters the widget
 * and, through followPlatformWindow(), its platform window. Hovering near an edge of a resizable
 * window sets an override cursor. A left press there first asks the platform for a system resize;
 * if the platform refuses, the object records the start geometry and follows mouse moves itself
 * until release.
 */
#include "design/WindowEdgeResizer.h"

#include <QGuiApplication>
#include <QMouseEvent>

#include <algorithm>

namespace kestrevale {

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges) {
    // Top-left and bottom-right pair as the falling diagonal and the other two corners as the
    // rising one; a single edge picks a horizontal or vertical arrow.
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

WindowEdgeResizer::WindowEdgeResizer(QObject *parent) : QObject(parent) {}

WindowEdgeResizer::~WindowEdgeResizer() {
    detach();
}

void WindowEdgeResizer::attach(QWidget *window) {
    // Re-attaching the same window keeps the current filters; any other window, or none, first
    // drops everything from the old one.
    if (window == window_)
        return;
    detach();
    if (!window)
        return;
    window_ = window;
    window_->installEventFilter(this);
    followPlatformWindow();
}

void WindowEdgeResizer::followPlatformWindow() {
    // Mouse events are watched on the platform window, before any child widget sees them; that
    // window appears with the first show and may be re-created later.
    QWindow *handle = window_ ? window_->windowHandle() : nullptr;
    if (handle == handle_)
        return;
    if (handle_)
        handle_->removeEventFilter(this);
    handle_ = handle;
    if (handle_)
        handle_->installEventFilter(this);
}

void WindowEdgeResizer::detach() {
    if (handle_)
        handle_->removeEventFilter(this);
    if (window_)
        window_->removeEventFilter(this);
    showEdgeCursor({});
    window_ = nullptr;
    handle_ = nullptr;
    draggedEdges_ = {};
}

Qt::Edges WindowEdgeResizer::edgesAt(QPoint position, QSize size, int border) {
    // With border 6 on an 800 by 600 window, (3, 597) gives left and bottom; a window narrower
    // than 12 can report left and right together.
    Qt::Edges edges;
    if (position.x() < border)
        edges |= Qt::LeftEdge;
    if (position.x() >= size.width() - border)
        edges |= Qt::RightEdge;
    if (position.y() < border)
        edges |= Qt::TopEdge;
    if (position.y() >= size.height() - border)
        edges |= Qt::BottomEdge;
    return edges;
}

QRect WindowEdgeResizer::resizedGeometry(const QRect &start, Qt::Edges edges, QPoint delta,
                                         QSize minimum, QSize maximum) {
    QRect geometry = start;
    // Left and top drags keep the opposite edge fixed and clamp the moving one. For example, start
    // x 100 and width 400 (right 500), with minimum 200 and maximum 1000: delta -50 gives left 50
    // and width 450, while +250 clamps to left 300 and width 200. The minimum must not exceed the
    // maximum.
    if (edges & Qt::LeftEdge) {
        const int right = start.x() + start.width();
        const int left =
            std::clamp(start.x() + delta.x(), right - maximum.width(), right - minimum.width());
        geometry.setX(left);
        geometry.setWidth(right - left);
    } else if (edges & Qt::RightEdge) {
        geometry.setWidth(std::clamp(start.width() + delta.x(), minimum.width(), maximum.width()));
    }
    if (edges & Qt::TopEdge) {
        const int bottom = start.y() + start.height();
        const int top =
            std::clamp(start.y() + delta.y(), bottom - maximum.height(), bottom - minimum.height());
        geometry.setY(top);
        geometry.setHeight(bottom - top);
    } else if (edges & Qt::BottomEdge) {
        geometry.setHeight(
            std::clamp(start.height() + delta.y(), minimum.height(), maximum.height()));
    }
    return geometry;
}

// A hidden, maximised, full-screen or minimised window, or one whose minimum and maximum sizes are
// equal, is not offered edges.
bool WindowEdgeResizer::resizable() const {
    return window_ && window_->isVisible() &&
           !(window_->windowState() &
             (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) &&
           window_->minimumSize() != window_->maximumSize();
}

void WindowEdgeResizer::showEdgeCursor(Qt::Edges edges) {
    // The flag keeps exactly one override pushed: the first edge sets it, later edges change it in
    // place and no edges pops it.
    if (edges && !cursorOverridden_) {
        QGuiApplication::setOverrideCursor(cursorFor(edges));
        cursorOverridden_ = true;
    } else if (edges) {
        QGuiApplication::changeOverrideCursor(cursorFor(edges));
    } else if (cursorOverridden_) {
        QGuiApplication::restoreOverrideCursor();
        cursorOverridden_ = false;
    }
}

bool WindowEdgeResizer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)) {
        followPlatformWindow();
        return QObject::eventFilter(watched, event);
    }
    if (watched != handle_ || !window_)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (draggedEdges_) {
            // Global coordinates are used because moving the left or top edge moves the window
            // under the mouse, which would shift window-relative positions.
            const QPoint delta = mouse->globalPosition().toPoint() - pressGlobal_;
            window_->setGeometry(resizedGeometry(startGeometry_, draggedEdges_, delta,
                                                 window_->minimumSize(), window_->maximumSize()));
            return true;
        }
        if (mouse->buttons() == Qt::NoButton)
            showEdgeCursor(resizable() ? edgesAt(mouse->position().toPoint(), window_->size())
                                       : Qt::Edges());
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !resizable())
            break;
        const Qt::Edges edges = edgesAt(mouse->position().toPoint(), window_->size());
        if (!edges)
            break;
        // The press is consumed whether the platform took the resize or this object follows it, so
        // no child reacts to it.
        if (!handle_->startSystemResize(edges)) {
            draggedEdges_ = edges;
            pressGlobal_ = mouse->globalPosition().toPoint();
            startGeometry_ = window_->geometry();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (draggedEdges_) {
            draggedEdges_ = {};
            return true;
        }
        break;
    case QEvent::Leave:
        // Leaving the window during a manual drag keeps the edge cursor until the release.
        if (!draggedEdges_)
            showEdgeCursor({});
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrevale
