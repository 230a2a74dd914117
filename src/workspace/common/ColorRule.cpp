/*
 * Paints a thin rule and resolves its light/dark colour against the widget on every paint.
 */
#include "workspace/common/ColorRule.h"

#include <QPainter>

namespace kestrevale {

ColorRule::ColorRule(Qt::Orientation axis, int thickness, const DynamicColor &color,
                     QWidget *parent)
    : QWidget(parent), color_(color) {
    // Only the thickness is fixed; the other axis expands, so a layout stretches the rule across
    // its space.
    if (axis == Qt::Horizontal) {
        setFixedHeight(thickness);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(thickness);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void ColorRule::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), color_.resolve(this));
}

} // namespace kestrevale
