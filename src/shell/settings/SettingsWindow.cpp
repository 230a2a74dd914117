#include "shell/settings/SettingsWindow.h"

#include <QVBoxLayout>

namespace kestrevale {

SettingsWindow::SettingsWindow(QWidget *content, QWidget *parent)
    : QWidget(parent, Qt::Window), content_(content) {
    setObjectName(QStringLiteral("settings.window"));
    setWindowTitle(QStringLiteral("Settings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    resize(defaultSize);
}

} // namespace kestrevale
