#include "design/AppMenuButton.h"

#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

namespace kestrevale {

AppMenuButton::AppMenuButton(const AppButtonLabel &label, const AppChromeButtonStyle &style,
                             QWidget *parent)
    : AppButton(label, style, parent), menu_(new QMenu(this)) {
    connect(menu_, &QMenu::aboutToHide, this, [this] {
        setDown(false);
        animatePress(0.0);
    });
}

void AppMenuButton::showMenu() {
    if (!isEnabled() || menu_->isVisible())
        return;
    setDown(true);
    animatePress(1.0);
    menu_->popup(menuPosition());
}

void AppMenuButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    showMenu();
}

void AppMenuButton::mouseReleaseEvent(QMouseEvent *event) {
    // The press opened the menu; the release belongs to it, never to a click of the button.
    event->accept();
}

QPoint AppMenuButton::menuPosition() const {
    const QSize size = menu_->sizeHint();
    const int leading = layoutDirection() == Qt::RightToLeft ? width() - size.width() : 0;
    const QPoint below = mapToGlobal(QPoint(leading, height() + menuGap));
    const QScreen *const screen = this->screen();
    if (!screen)
        return below;
    const QRect available = screen->availableGeometry();
    const QPoint above = mapToGlobal(QPoint(leading, -menuGap - size.height()));
    if (below.y() + size.height() > available.bottom() + 1 && above.y() >= available.top())
        return above;
    return below;
}

} // namespace kestrevale
