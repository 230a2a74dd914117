/*
 * Draws focus rings in two ways. The static paint serves controls that draw their own ring. The
 * attached child overlay follows its control's focus and size through an event filter and paints
 * an accent ring of lineWidth. focusLookArea sends a custom AreaQuery event to learn which part of
 * a control shows focus.
 */
#include "design/AppFocusRing.h"

#include "design/AppPalette.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace kestrevale {

AppFocusRing *AppFocusRing::attach(QWidget *control, qreal radius) {
    return new AppFocusRing(control, radius);
}

// Parented to the control, so the ring goes with it. It stays hidden until the first FocusIn.
AppFocusRing::AppFocusRing(QWidget *control, qreal radius) : QWidget(control), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    control->installEventFilter(this);
}

bool AppFocusRing::eventFilter(QObject *watched, QEvent *event) {
    auto *control = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Raised so it lies above the control's other children.
        setGeometry(control->rect());
        raise();
        show();
        break;
    case QEvent::FocusOut:
        hide();
        break;
    case QEvent::Resize:
        setGeometry(control->rect());
        break;
    default:
        break;
    }
    // Returning false lets the control still receive every event it watches.
    return false;
}

void AppFocusRing::paint(QPainter &painter, const QRectF &area, qreal width, qreal radius,
                         QColor color) {
    const qreal half = width / 2;
    const QRectF bounds = area.adjusted(half, half, -half, -half);
    // For example, a 2-wide pen on a 100 by 30 area gives bounds of 98 by 28 inset by 1, and a
    // corner of min(radius, 14).
    const qreal corner = std::min(radius, std::min(bounds.width(), bounds.height()) / 2.0);
    color.setAlphaF(0.9f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds, corner, corner);
    painter.restore();
}

AppFocusRing::AreaQuery::AreaQuery() : QEvent(eventType()) {
    // Starts ignored, so it counts as answered only if the control's handler accepts it. Otherwise
    // focusLookArea falls back to the whole rect.
    ignore();
}

QEvent::Type AppFocusRing::AreaQuery::eventType() {
    // Registered once, so every query shares the same type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QRect AppFocusRing::focusLookArea(QWidget &control) {
    AreaQuery query;
    QCoreApplication::sendEvent(&control, &query);
    return query.isAccepted() ? query.area : control.rect();
}

void AppFocusRing::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), lineWidth, radius_, AppPalette::accent());
}

} // namespace kestrevale
