/*
 * Draws a twelve-tick spinner whose brightest tick moves on one place every 80 ms. showEvent
 * starts the timer and hideEvent stops it. Each tick of the timer moves step_ on and asks for a
 * repaint, and paintEvent works out every tick's opacity from step_.
 */
#include "workspace/list/ActivityIndicator.h"

#include "design/AppPalette.h"

#include <QPainter>
#include <QTimerEvent>

namespace kestrevale {

namespace {
constexpr int tickCount = 12;
constexpr int stepMilliseconds = 80;
} // namespace

ActivityIndicator::ActivityIndicator(QWidget *parent) : QWidget(parent) {
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Loading"));
}

void ActivityIndicator::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    timer_.start(stepMilliseconds, this);
}

void ActivityIndicator::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void ActivityIndicator::timerEvent(QTimerEvent *event) {
    // Timers other than the spinner's own go to the base class.
    if (event->timerId() != timer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    step_ = (step_ + 1) % tickCount;
    update();
}

void ActivityIndicator::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor base = AppPalette::tertiaryText().resolve(this);
    for (int tick = 0; tick < tickCount; ++tick) {
        QColor color = base;
        // Age counts how far behind step_ a tick is. For example, with step_ 2, tick 0 has age 2
        // and alpha 1 − 0.75·2/12 = 0.875; the oldest tick, at age 11, falls to 0.3125.
        const int age = (step_ - tick + tickCount) % tickCount;
        color.setAlphaF(float(1.0 - 0.75 * age / tickCount));
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
        painter.rotate(360.0 / tickCount);
    }
}

} // namespace kestrevale
