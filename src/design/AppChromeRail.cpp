/*
 * Holds one content widget edge to edge in a zero-margin layout. It paints the workbench colour
 * behind the content, then a one-pixel hairline along its right edge, both resolved for the rail's
 * scheme.
 */
#include "design/AppChromeRail.h"

#include "design/AppPalette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevale {

AppChromeRail::AppChromeRail(QWidget *content, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AppChromeRail::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const ColorScheme scheme = effectiveColorScheme(this);
    painter.fillRect(rect(), AppPalette::workbench().resolve(scheme));
    // Painted after the fill so it stays visible. It always takes the rightmost pixel column,
    // whatever the layout direction.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), AppPalette::hairline().resolve(scheme));
}

} // namespace kestrevale
