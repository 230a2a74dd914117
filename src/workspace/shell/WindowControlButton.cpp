/*
 * Draws the window button as an antialiased circle in its fill colour, over a faint offset shadow
 * and under a thin dark border. Entering and leaving the pointer set the hover flag and repaint,
 * which raises the fill's alpha from 0.96 to 1.
 */
#include "workspace/shell/WindowControlButton.h"

#include <QPainter>

namespace kestrevale {

WindowControlButton::WindowControlButton(const QColor &fill, const QString &accessibilityLabel,
                                         QWidget *parent)
    : QAbstractButton(parent), fill_(fill) {
    // Neither a click nor Tab gives it the keyboard, so pressing it leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(accessibilityLabel);
    setFixedSize(side, side);
    setAttribute(Qt::WA_Hover);
}

void WindowControlButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, side, side);
    // A faint shadow half a point below; the rest of its blur would fall outside the button.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.08f));
    painter.drawEllipse(circle.translated(0, 0.5));
    QColor color = fill_;
    color.setAlphaF(static_cast<float>(fillOpacity()));
    painter.setBrush(color);
    painter.drawEllipse(circle);
    // The border lies inside the circle's edge.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.18f), 0.5));
    // Inset by half of the 0.5 pen width, so the stroke's outer edge meets the circle's 14-pixel
    // edge.
    painter.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
}

void WindowControlButton::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void WindowControlButton::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

} // namespace kestrevale
