/*
 * Wraps one content widget in a zero-margin layout so the content fills the pane. Behind the
 * content it paints a rounded workspace-surface card with a hairline border, both colours resolved
 * for the pane's scheme.
 */
#include "design/AppChromePane.h"

#include "design/AppPalette.h"
#include "design/ContinuousShape.h"
#include "design/SurfaceColors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevale {

AppChromePane::AppChromePane(QWidget *content, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A null content leaves an empty, still painted card.
    if (content)
        layout->addWidget(content);
}

void AppChromePane::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const ColorScheme scheme = effectiveColorScheme(this);
    paintRoundedSurface(painter, QRectF(rect()), cornerRadius,
                        SurfaceColors::workspaceSurface().resolve(scheme),
                        AppPalette::hairline().resolve(scheme));
}

} // namespace kestrevale
