/*
 * An expanding widget that fills its whole rect with the workbench colour resolved for its own
 * scheme.
 */
#include "design/AppChromeWorkbenchBackground.h"

#include "design/AppPalette.h"

#include <QPainter>

namespace kestrevale {

AppChromeWorkbenchBackground::AppChromeWorkbenchBackground(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AppChromeWorkbenchBackground::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::workbench().resolve(this));
}

} // namespace kestrevale
