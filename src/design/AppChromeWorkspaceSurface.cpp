#include "design/AppChromeWorkspaceSurface.h"

#include "design/PaintingThreadFill.h"
#include "design/SurfaceColors.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevale {

AppChromeWorkspaceSurface::AppChromeWorkspaceSurface(QWidget *content, QWidget *parent)
    : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AppChromeWorkspaceSurface::paintEvent(QPaintEvent *event) {
    // Repainted under every change of the transparent content above it (a reader's text growing a
    // piece per turn): only what is repainted is filled, without waiting for another thread.
    QPainter painter(this);
    fillOnPaintingThread(painter, event->region() & rect(),
                         SurfaceColors::workspaceSurface().resolve(this));
}

} // namespace kestrevale
