#include "design/AppOverlayContainer.h"

#include "design/AppPalette.h"
#include "design/AppPanel.h"
#include "design/PaintingThreadFill.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrevale {

AppOverlayContainer::AppOverlayContainer(std::function<void()> onDismiss, int width,
                                         QWidget *content, QWidget *parent)
    : QWidget(parent), onDismiss_(std::move(onDismiss)), width_(width),
      card_(new AppPanel(AppSurfaceLevel::overlay, 0, content, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    placeCard();
}

QSize AppOverlayContainer::sizeHint() const {
    return {width_ + 2 * cardMargin, card_->sizeHint().height() + 2 * cardMargin};
}

bool AppOverlayContainer::event(QEvent *event) {
    if (event->type() == QEvent::LayoutRequest)
        placeCard();
    return QWidget::event(event);
}

void AppOverlayContainer::resizeEvent(QResizeEvent *) {
    placeCard();
}

void AppOverlayContainer::placeCard() {
    // The card keeps its width even when the window is narrower: it overflows rather than squeeze
    // content laid out for that width.
    const int cardHeight = std::max(card_->hasHeightForWidth() ? card_->heightForWidth(width_)
                                                               : card_->sizeHint().height(),
                                    card_->minimumSizeHint().height());
    card_->setGeometry((width() - width_) / 2, (height() - cardHeight) / 2, width_, cardHeight);
}

void AppOverlayContainer::paintEvent(QPaintEvent *event) {
    static const DynamicColor dimming = AppPalette::dynamic(
        AppPalette::srgb(0.141, 0.173, 0.247, 0.16), AppPalette::srgb(0.0, 0.0, 0.0, 0.4));
    // The whole window, under the palette's first frame: blended without waiting for Qt's pool.
    QPainter painter(this);
    fillOnPaintingThread(painter, event->region() & rect(), dimming.resolve(this));
}

bool AppOverlayContainer::onBackdrop(const QPointF &position) const {
    return !card_->geometry().contains(position.toPoint());
}

void AppOverlayContainer::mousePressEvent(QMouseEvent *event) {
    // Presses the card's content leaves unhandled bubble up here; they are not backdrop clicks.
    pressedOnBackdrop_ = event->button() == Qt::LeftButton && onBackdrop(event->position());
    event->accept();
}

void AppOverlayContainer::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    const bool click =
        pressedOnBackdrop_ && event->button() == Qt::LeftButton && onBackdrop(event->position());
    pressedOnBackdrop_ = false;
    if (click && onDismiss_)
        onDismiss_();
}

} // namespace kestrevale
