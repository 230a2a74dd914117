#pragma once

#include "design/AppButton.h"

class QKeyEvent;
class QMenu;

namespace kestrevale {

// A chrome button that opens a menu of its own (the reader's and the composer's "More"). As
// desktop menus do, the menu opens on the press, drops below the button with the leading edges
// aligned (above it when the screen has no room below) and the button stays pressed while the
// menu is open. It never emits `clicked`: its actions are the menu's. With the keyboard on it,
// Return, Enter, Space or Down opens the menu with its first item active; the menu then runs by
// arrows, Return and Escape and hands the keyboard back to the button when it closes.
class AppMenuButton : public AppButton {
    Q_OBJECT
public:
    explicit AppMenuButton(const AppButtonLabel &label, const AppChromeButtonStyle &style = {},
                           QWidget *parent = nullptr);

    // The menu the button opens, owned by the button; callers add its actions.
    QMenu *menu() const { return menu_; }

    // Opens the menu, as a press does; nothing happens while it is already open.
    void showMenu();

    // The keys that open the menu from the keyboard.
    static bool opensMenu(const QKeyEvent &event);

    // Between the button's edge and the menu.
    static constexpr int menuGap = 4;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPoint menuPosition() const;

    QMenu *menu_;
};

} // namespace kestrevale
