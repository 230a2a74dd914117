#include "workspace/common/PlainButton.h"

#include "design/AppFocusRing.h"
#include "design/AppPalette.h"

#include <QPainter>

namespace kestrevale {

PlainButton::PlainButton(const QString &title, const QFont &font, const DynamicColor &color,
                         QWidget *parent)
    : QAbstractButton(parent), color_(color) {
    setFont(font);
    // A Tab stop like every button; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setTitle(title);
}

void PlainButton::setTitle(const QString &title) {
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize PlainButton::sizeHint() const {
    // Room around the title for the focus ring, so the ring never crosses the letters.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()), metrics.height()) +
           QSize(2 * ringInset.width(), 2 * ringInset.height());
}

void PlainButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QColor color = color_.resolve(this);
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.5f);
    else if (isDown())
        color.setAlphaF(color.alphaF() * 0.7f);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect().adjusted(ringInset.width(), 0, -ringInset.width(), 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        AppFocusRing::paint(painter, QRectF(rect()), focusRingWidth, 5, AppPalette::accent());
    }
}

} // namespace kestrevale
