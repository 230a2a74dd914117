#include "design/AppChromeWorkspaceSurface.h"

#include "design/SurfaceColors.h"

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

void AppChromeWorkspaceSurface::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), SurfaceColors::workspaceSurface().resolve(this));
}

} // namespace kestrevale
