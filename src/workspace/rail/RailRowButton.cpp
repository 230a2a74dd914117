/*
 * Paints a rail row as a symbol, a title and an optional smaller subtitle, laid out with the
 * class's padding and spacing constants. Selection switches the title to semibold, changes the
 * symbol and text colours and the accessible selected state, and adds a rounded fill and a thin
 * bar at the leading edge. textRect is shared by shownTitle and paintEvent, so shownTitle returns
 * exactly the elided text that is drawn.
 */
#include "workspace/rail/RailRowButton.h"

#include "design/Accessibility.h"
#include "design/AppFocusRing.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSymbols.h"
#include "design/ContinuousShape.h"
#include "workspace/rail/RailColors.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrevale {

namespace {

constexpr qreal symbolSize = 12;
// Built once, on the first call, and reused by every row for both sizing and painting.
const QFont &subtitleFont() {
    static const QFont font = systemFont(11);
    return font;
}

} // namespace

RailRowButton::RailRowButton(const QString &systemImage, const QString &title,
                             const std::optional<QString> &subtitle, QWidget *parent)
    : QAbstractButton(parent), systemImage_(systemImage), subtitle_(subtitle) {
    // Screen readers hear the rail's destinations as a list whose selected item is the view shown.
    setAccessibleRole(this, QAccessible::ListItem);
    setAccessibleSelected(this, false);
    setText(title);
    setAccessibleName(title);
    // A Tab stop like every control the pointer reaches; a click leaves the keyboard where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    // The focus ring uses the same corner radius as the selected fill, so the two outlines match.
    AppFocusRing::attach(this, cornerRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RailRowButton::setSubtitle(const std::optional<QString> &subtitle) {
    // An equal subtitle returns early. A change asks for new geometry because adding or removing
    // the second line alters the row's height.
    if (subtitle_ == subtitle)
        return;
    subtitle_ = subtitle;
    updateGeometry();
    update();
}

void RailRowButton::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    // The painted and accessible selected states change together. The title weight also changes,
    // and the next paint picks it up.
    selected_ = selected;
    setAccessibleSelected(this, selected);
    update();
}

QFont RailRowButton::titleFont() const {
    return systemFont(13, selected_ ? QFont::DemiBold : QFont::Normal);
}

// The height is 2 × 4 padding plus the taller of the symbol box and the text stack; the text stack
// is the title line, plus 1 point and a subtitle line when a subtitle is present. The width uses
// the title's full advance at its current weight, so a selected, semibold title asks for more
// width.
QSize RailRowButton::sizeHint() const {
    const QFontMetrics title(titleFont());
    int textHeight = title.height();
    if (subtitle_)
        textHeight += 1 + QFontMetrics(subtitleFont()).height();
    const int symbol = qCeil(AppSymbols::boxSize(symbolSize).height());
    const int width =
        2 * horizontalPadding + symbol + iconSpacing + title.horizontalAdvance(text());
    return {width, 2 * verticalPadding + std::max(symbol, textHeight)};
}

// The minimum holds only the padding, symbol box and spacing, so layouts can shrink the row until
// the title is fully elided.
QSize RailRowButton::minimumSizeHint() const {
    // Never wider than the rail because of a long name: the title elides instead.
    return {2 * horizontalPadding + qCeil(AppSymbols::boxSize(symbolSize).width()) + iconSpacing,
            sizeHint().height()};
}

QRectF RailRowButton::textRect() const {
    // The text starts after the left padding, the symbol box and the spacing, and keeps the right
    // padding. For example, with a 14-wide box, left is 8 + 14 + 8 = 30, and a 250-wide row leaves
    // 250 − 30 − 8 = 212 for text. The width is clamped at zero.
    const qreal left = horizontalPadding + AppSymbols::boxSize(symbolSize).width() + iconSpacing;
    return QRectF(left, verticalPadding, std::max(0.0, width() - left - horizontalPadding),
                  height() - 2 * verticalPadding);
}

QString RailRowButton::shownTitle() const {
    return QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, qFloor(textRect().width()));
}

void RailRowButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = effectiveColorScheme(this);
    if (selected_) {
        painter.fillPath(continuousRoundedRect(QRectF(rect()), cornerRadius),
                         RailColors::selectedRowFill().resolve(scheme));
        // The bar is 2 wide at x = 2 and inset 5 at the top and bottom, so a 40-high row gets a
        // 30-high bar.
        const QRectF bar(2, 5, 2, height() - 10);
        painter.fillPath(continuousRoundedRect(bar, 1.5),
                         RailColors::selectionBar().resolve(scheme));
    }
    // A selected row's symbol uses the tertiary text colour; other rows use the secondary one.
    const QColor symbolColor = selected_ ? AppPalette::tertiaryText().resolve(scheme)
                                         : AppPalette::secondaryText().resolve(scheme);
    const QSizeF box = AppSymbols::boxSize(symbolSize);
    AppSymbols::draw(
        painter,
        QRectF(horizontalPadding, (height() - box.height()) / 2.0, box.width(), box.height()),
        systemImage_, symbolSize, symbolColor);

    const QRectF area = textRect();
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    const qreal textHeight = titleMetrics.height() + (subtitle_ ? 1 + subtitleMetrics.height() : 0);
    // The title and subtitle are centred as one block. For example, with a 32-high text area, a
    // 16-high title and no subtitle, drawing starts 8 below the area's top.
    qreal y = area.top() + (area.height() - textHeight) / 2.0;
    painter.setFont(titleFont());
    painter.setPen(selected_ ? AppPalette::primaryText().resolve(scheme)
                             : AppPalette::tertiaryText().resolve(scheme));
    painter.drawText(QRectF(area.left(), y, area.width(), titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
    if (subtitle_) {
        // The subtitle sits 1 point under the title, the same gap sizeHint counts.
        y += titleMetrics.height() + 1;
        painter.setFont(subtitleFont());
        painter.setPen(AppPalette::secondaryText().resolve(scheme));
        // The subtitle is elided on its own, against the same text width as the title.
        painter.drawText(
            QRectF(area.left(), y, area.width(), subtitleMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            subtitleMetrics.elidedText(*subtitle_, Qt::ElideRight, qFloor(area.width())));
    }
}

} // namespace kestrevale
