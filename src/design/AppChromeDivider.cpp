/*
 * A one-pixel line widget: fixed at one pixel across its axis and expanding along it. It is filled
 * with the hairline colour resolved for its own scheme.
 */
#include "design/AppChromeDivider.h"

#include "design/AppPalette.h"

#include <QPainter>

namespace kestrevale {

AppChromeDivider::AppChromeDivider(Qt::Orientation axis, QWidget *parent)
    : QWidget(parent), axis_(axis) {
    if (axis == Qt::Horizontal) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(1);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setFixedWidth(1);
    }
}

QSize AppChromeDivider::sizeHint() const {
    // The hint asks for no length; the expanding policy lets the layout decide it.
    return axis_ == Qt::Horizontal ? QSize(0, 1) : QSize(1, 0);
}

void AppChromeDivider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::hairline().resolve(this));
}

} // namespace kestrevale
