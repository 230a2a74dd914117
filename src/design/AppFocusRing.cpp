#include "design/AppFocusRing.h"

#include "design/AppPalette.h"

#include <QEvent>
#include <QPainter>

namespace kestrevale {

AppFocusRing *AppFocusRing::attach(QWidget *control, qreal radius) {
    return new AppFocusRing(control, radius);
}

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
    return false;
}

void AppFocusRing::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = AppPalette::accent();
    ring.setAlphaF(0.9f);
    painter.setPen(QPen(ring, lineWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal half = lineWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius_, radius_);
}

} // namespace kestrevale
