/*
 * Draws a bezel-less button as a vertically centred symbol and a single-line title inside the
 * look's padding, and sizes it from the look's font, symbol box and spacing. The Look is fixed at
 * construction; setTitle changes only the text. The colour is dimmed through its alpha while the
 * button is disabled or pressed.
 */
#include "workspace/rail/RailPlainButton.h"

#include "design/AppFocusRing.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSymbols.h"

#include <QPainter>

namespace kestrevale {

RailPlainButton::RailPlainButton(const QString &systemImage, const QString &title, const Look &look,
                                 QWidget *parent)
    : QAbstractButton(parent), systemImage_(systemImage), look_(look) {
    // A Tab stop like every control the pointer reaches; a click leaves the keyboard where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    AppFocusRing::attach(this, 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTitle(title);
}

RailPlainButton::Look RailPlainButton::composeLook() {
    return {systemFont(12, QFont::DemiBold), 12, AppPalette::tertiaryText(), QMargins(2, 2, 2, 2),
            8};
}

RailPlainButton::Look RailPlainButton::systemLook() {
    return {systemFont(12, QFont::Medium), 12, AppPalette::secondaryText(), QMargins(8, 4, 8, 4),
            8};
}

// An unchanged title returns early and skips the relayout and repaint. Otherwise the accessible
// name follows the visible text, and the size hint is recomputed because the title's width
// changed.
void RailPlainButton::setTitle(const QString &title) {
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

// The width is the symbol box, plus the spacing, plus the title's full advance. The height is the
// taller of the symbol box and the font line. The padding is then added on each side: with
// composeLook that is 2 on every side, and with systemLook 8 left and right and 4 top and bottom.
QSize RailPlainButton::sizeHint() const {
    const QFontMetrics metrics(look_.font);
    const QSizeF symbol = AppSymbols::boxSize(look_.symbolSize);
    const int width = qCeil(symbol.width()) + look_.spacing + metrics.horizontalAdvance(text());
    const int height = std::max(qCeil(symbol.height()), metrics.height());
    return QSize(width, height).grownBy(look_.padding);
}

// The minimum keeps only the left padding and the symbol box, so a narrow rail can squeeze the
// title away; paintEvent then elides the title instead of clipping it.
QSize RailPlainButton::minimumSizeHint() const {
    return {look_.padding.left() + qCeil(AppSymbols::boxSize(look_.symbolSize).width()),
            sizeHint().height()};
}

void RailPlainButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = look_.color.resolve(this);
    // A disabled button halves the colour's alpha, and a pressed one multiplies it by 0.7; for
    // example, an opaque colour paints at 0.5 or 0.7. The disabled state takes precedence over the
    // pressed one.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.5f);
    else if (isDown())
        color.setAlphaF(color.alphaF() * 0.7f);
    const QRectF area = QRectF(rect()).marginsRemoved(look_.padding.toMarginsF());
    const QSizeF symbol = AppSymbols::boxSize(look_.symbolSize);
    AppSymbols::draw(painter,
                     QRectF(area.left(), area.top() + (area.height() - symbol.height()) / 2.0,
                            symbol.width(), symbol.height()),
                     systemImage_, look_.symbolSize, color);
    const qreal left = area.left() + symbol.width() + look_.spacing;
    // The text area starts after the symbol box and the spacing. Its width is clamped at zero, so
    // a button narrower than its symbol gets an empty rectangle rather than a negative one.
    const QRectF textArea(left, area.top(), std::max(0.0, area.right() - left), area.height());
    painter.setFont(look_.font);
    painter.setPen(color);
    // The title is elided on the right to the text area's width, rounded down to whole pixels.
    painter.drawText(
        textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(look_.font).elidedText(text(), Qt::ElideRight, qFloor(textArea.width())));
}

} // namespace kestrevale
