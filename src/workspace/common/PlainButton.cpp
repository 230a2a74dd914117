#include "workspace/common/PlainButton.h"

#include <QPainter>

namespace kestrevale {

PlainButton::PlainButton(const QString &title, const QFont &font, const DynamicColor &color,
                         QWidget *parent)
    : QAbstractButton(parent), color_(color) {
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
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
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()), metrics.height());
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
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace kestrevale
