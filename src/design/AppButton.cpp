/*
 * A QAbstractButton whose look comes from a variant style: sizeHint and paintEvent visit whichever
 * style is held. Each style gets the label, the pressed flag and an animated press progress. The
 * pressed and released signals drive pressAnimation_, and each animated value updates
 * pressProgress_ and repaints. Focus changes trigger a repaint so the ring drawn in paintEvent
 * appears or goes. Return and Enter click the button through animateClick.
 */
#include "design/AppButton.h"

#include "design/AppAnimation.h"
#include "design/AppFocusRing.h"
#include "design/AppPalette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <limits>

namespace kestrevale {

AppButton::AppButton(const AppButtonLabel &label, const Style &style, QWidget *parent)
    : QAbstractButton(parent), style_(style), pressAnimation_(new QVariantAnimation(this)) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLabel(label);
    // The animation is a child of the button, so the lambdas that capture this cannot outlive it.
    AppAnimation::quick().configure(*pressAnimation_);
    connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        pressProgress_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(1.0); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(0.0); });
}

void AppButton::setButtonStyle(const Style &style) {
    style_ = style;
    updateGeometry();
    update();
}

void AppButton::setLabel(const AppButtonLabel &label) {
    label_ = label;
    setText(label.text);
    setAccessibleName(label.text);
    updateGeometry();
    update();
}

QSize AppButton::sizeHint() const {
    const QSizeF size =
        std::visit([this](const auto &style) { return style.size(label_); }, style_);
    // Rounds up, so a label measured at 60.3 gets 61 pixels and is never clipped.
    return {qCeil(size.width()), qCeil(size.height())};
}

void AppButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppButtonConfiguration configuration{label_, isDown(), pressProgress_};
    const ColorScheme scheme = effectiveColorScheme(this);
    // The opacity also applies to everything painted after it, including the focus ring.
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    std::visit(
        [&](const auto &style) { style.paint(painter, QRectF(rect()), configuration, scheme); },
        style_);
    if (hasFocus()) {
        // Inside the button's own edge, so no layout has to make room for it. On an accent fill
        // the ring is ink; elsewhere it is the accent.
        const auto *pill = std::get_if<AppPillButtonStyle>(&style_);
        const QColor ring =
            pill && pill->tone == AppButtonTone::accent ? AppPalette::ink() : AppPalette::accent();
        // AppFocusRing::paint clamps the corner to half the shorter side, so the maximum value
        // gives the pill's ring fully round ends.
        const qreal radius =
            pill ? std::numeric_limits<qreal>::max() : AppChromeButtonStyle::cornerRadius;
        AppFocusRing::paint(painter, QRectF(rect()), focusRingWidth, radius, ring);
    }
}

void AppButton::keyPressEvent(QKeyEvent *event) {
    // Return runs a focused button, as it does a focused push button of the desktop; so does the
    // keypad's Enter.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && isEnabled()) {
        event->accept();
        // animateClick emits pressed and released, so a keyboard click runs the same press
        // animation as a pointer.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void AppButton::focusInEvent(QFocusEvent *event) {
    QAbstractButton::focusInEvent(event);
    // Repaints so the ring drawn in paintEvent appears; focusOutEvent repaints to remove it.
    update();
}

void AppButton::focusOutEvent(QFocusEvent *event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void AppButton::animatePress(double target) {
    // The animation stops and restarts from the current progress. A release mid-press, say at 0.6,
    // therefore runs back from 0.6 to 0 without a jump.
    pressAnimation_->stop();
    pressAnimation_->setStartValue(pressProgress_);
    pressAnimation_->setEndValue(target);
    pressAnimation_->start();
}

} // namespace kestrevale
