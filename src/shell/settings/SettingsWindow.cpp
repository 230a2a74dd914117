#include "shell/settings/SettingsWindow.h"

#include "design/Accessibility.h"

#include <QAction>
#include <QHideEvent>
#include <QVBoxLayout>

namespace kestrevale {

SettingsWindow::SettingsWindow(QWidget *content, QWidget *parent)
    : QWidget(parent, Qt::Window), content_(content) {
    setObjectName(QStringLiteral("settings.window"));
    setWindowTitle(QStringLiteral("Settings"));
    // A window to screen readers, named by its title, rather than an unnamed filler.
    setAccessibleRole(this, QAccessible::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    resize(defaultSize);

    // The window has nothing to confirm or cancel, so Escape closes it, as Ctrl+W does. A window
    // shortcut, so whichever control has the keyboard (the pane list, a button, the theme
    // picker) the keys still reach it.
    auto *close = new QAction(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("settings.close"));
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

void SettingsWindow::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        emit hidden();
}

} // namespace kestrevale
