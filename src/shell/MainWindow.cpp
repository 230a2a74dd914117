#include "shell/MainWindow.h"

#include "design/Accessibility.h"
#include "shell/RootView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrevale {

MainWindow::MainWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("shell.mainWindow"));
    setWindowTitle(QStringLiteral("Kestrevale"));
    // A window to screen readers, named by its title, rather than an unnamed filler.
    setAccessibleRole(this, QAccessible::Window);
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
    if (event->type() == QEvent::UpdateRequest) {
        // Layouts asked for in the same turn as this frame (a view that changed its texts, a
        // button hidden) settle before it paints, rather than painting the old places now and
        // the new ones a frame later. A layout that moves something may ask its parent's again.
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        // Reported once the paint has been handed on to the screen.
        QTimer::singleShot(0, this, &MainWindow::firstPainted);
    }
    return handled;
}

} // namespace kestrevale
