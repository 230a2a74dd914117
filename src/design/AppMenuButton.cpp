/*
 * Opens the button's own menu on a left press or an opening key. It keeps the button drawn down
 * while the menu shows and lifts it when the menu is about to hide. Releases are swallowed so
 * AppButton never completes a click. The menu is placed below or above the button from its size
 * hint and the screen's available area.
 */
#include "design/AppMenuButton.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

namespace kestrevale {

AppMenuButton::AppMenuButton(const AppButtonLabel &label, const AppChromeButtonStyle &style,
                             QWidget *parent)
    : AppButton(label, style, parent), menu_(new QMenu(this)) {
    // This is the only place the pressed look is undone, however the menu closes: a chosen item,
    // Escape or a click elsewhere.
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
    // Other mouse buttons are ignored so that they propagate to the parent instead of opening the
    // menu.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    showMenu();
}

bool AppMenuButton::opensMenu(const QKeyEvent &event) {
    const int key = event.key();
    // The keypad flag is masked out so that keypad Enter counts. Any other modifier, such as
    // Shift+Space, falls through to AppButton.
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
            key == Qt::Key_Down) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void AppMenuButton::keyPressEvent(QKeyEvent *event) {
    if (!opensMenu(*event)) {
        AppButton::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat() || menu_->isVisible())
        return;
    showMenu();
    // As a desktop menu opened from the keyboard: the first item is ready for Return.
    for (QAction *action : menu_->actions()) {
        if (!action->isSeparator() && action->isVisible() && action->isEnabled()) {
            menu_->setActiveAction(action);
            break;
        }
    }
}

void AppMenuButton::mouseReleaseEvent(QMouseEvent *event) {
    // The press opened the menu; the release belongs to it, never to a click of the button.
    event->accept();
}

QPoint AppMenuButton::menuPosition() const {
    const QSize size = menu_->sizeHint();
    // In right-to-left layouts the menu's right edge lines up with the button's: a 200-wide button
    // and a 150-wide menu give an x of 50.
    const int leading = layoutDirection() == Qt::RightToLeft ? width() - size.width() : 0;
    const QPoint below = mapToGlobal(QPoint(leading, height() + menuGap));
    const QScreen *const screen = this->screen();
    if (!screen)
        return below;
    const QRect available = screen->availableGeometry();
    const QPoint above = mapToGlobal(QPoint(leading, -menuGap - size.height()));
    // Above is used only when below overflows the bottom and above still fits the top; if both
    // fail, below is kept.
    if (below.y() + size.height() > available.bottom() + 1 && above.y() >= available.top())
        return above;
    return below;
}

} // namespace kestrevale
