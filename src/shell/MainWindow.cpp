#include "shell/MainWindow.h"

#include "shell/RootView.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrevale {

MainWindow::MainWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("shell.mainWindow"));
    setWindowTitle(QStringLiteral("Kestrevale"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void MainWindow::setRootView(RootView *rootView) {
    rootView_ = rootView;
    layout()->addWidget(rootView);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

bool MainWindow::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        // Reported once the paint has been handed on to the screen.
        QTimer::singleShot(0, this, &MainWindow::firstPainted);
    }
    return handled;
}

} // namespace kestrevale
