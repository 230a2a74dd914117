/*
 * Measures and draws a button label on one line: an optional symbol box, then the text. paint
 * centres the size that size() computes inside the given rect. It draws the symbol in its box,
 * then draws the text left-aligned in the space that remains.
 */
#include "design/AppButtonLabel.h"

#include "design/AppSymbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kestrevale {

namespace {

qreal fontSize(const QFont &font) {
    // pixelSize() is -1 for a font set in points, so the symbol follows whichever unit the font
    // uses.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

} // namespace

QSizeF AppButtonLabel::size(const QFont &font) const {
    const QFontMetricsF metrics(font);
    // A label with neither symbol nor text measures 0 by 0.
    QSizeF result(0, 0);
    if (!symbol.isEmpty())
        result = AppSymbols::boxSize(fontSize(font));
    if (!text.isEmpty()) {
        const qreal textWidth = metrics.horizontalAdvance(text);
        // For example, a 16-wide symbol box and 40 of text give 16 + 6 + 40 = 62. Without a symbol
        // no spacing is added.
        result.setWidth(result.width() + (symbol.isEmpty() ? 0.0 : symbolSpacing) + textWidth);
        result.setHeight(std::max(result.height(), metrics.height()));
    }
    return result;
}

void AppButtonLabel::paint(QPainter &painter, const QRectF &rect, const QFont &font,
                           const QColor &color) const {
    const QSizeF total = size(font);
    // If the label is wider than rect, the offset goes negative and the label overflows both sides
    // equally.
    QRectF area(rect.left() + (rect.width() - total.width()) / 2.0,
                rect.top() + (rect.height() - total.height()) / 2.0, total.width(), total.height());
    if (!symbol.isEmpty()) {
        const QSizeF box = AppSymbols::boxSize(fontSize(font));
        // The symbol box takes the area's full height, so the symbol shares the text's vertical
        // centre.
        AppSymbols::draw(painter, QRectF(area.left(), area.top(), box.width(), area.height()),
                         symbol, fontSize(font), color);
        area.setLeft(area.left() + box.width() + symbolSpacing);
    }
    if (!text.isEmpty()) {
        painter.save();
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter.restore();
    }
}

} // namespace kestrevale
