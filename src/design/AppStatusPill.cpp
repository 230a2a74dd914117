/*
 * Draws a fixed-size capsule holding a tinted dot, an optional symbol and a title, laid out left
 * to right with `spacing` between the parts. The constructor and the title and symbol setters all
 * go through changed(), which refreshes the accessible name, asks the layout for a new size and
 * repaints. The part rects are computed from the current height on every call, so sizeHint and
 * paintEvent stay in step without any stored geometry.
 */
#include "design/AppStatusPill.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSymbols.h"
#include "design/ContinuousShape.h"
#include "design/SurfaceColors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kestrevale {

namespace {

constexpr qreal horizontalPadding = 10.0;
constexpr qreal verticalPadding = 6.0;
constexpr qreal symbolSize = 10.0;

QFont titleFont() {
    return systemFont(11, QFont::DemiBold, FontDesign::monospaced);
}

} // namespace

AppStatusPill::AppStatusPill(const QString &title, const DynamicColor &tint,
                             const std::optional<QString> &systemImage, QWidget *parent)
    : QWidget(parent), title_(title), tint_(tint), systemImage_(systemImage) {
    // Fixed on both axes, so the layout gives the pill exactly its sizeHint, and its width follows
    // the title.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    changed();
}

void AppStatusPill::setTitle(const QString &title) {
    title_ = title;
    changed();
}

void AppStatusPill::setTint(const DynamicColor &tint) {
    tint_ = tint;
    // Only a repaint: the tint colours the dot but changes no size and no accessible name.
    update();
}

void AppStatusPill::setSystemImage(const std::optional<QString> &systemImage) {
    systemImage_ = systemImage;
    changed();
}

void AppStatusPill::changed() {
    setAccessibleName(title_);
    updateGeometry();
    update();
}

qreal AppStatusPill::rowHeight() const {
    // The row is as tall as its tallest part: the 7-unit dot, one line of the title font and, with
    // a symbol, its 12-unit box (10 × 1.2, rounded).
    qreal height = std::max(dotSide, QFontMetricsF(titleFont()).height());
    if (systemImage_)
        height = std::max(height, AppSymbols::boxSize(symbolSize).height());
    return height;
}

QRectF AppStatusPill::dotRect() const {
    // Parts are centred on the widget's actual height rather than on rowHeight, so a pill given
    // more height keeps them in the middle.
    const qreal top = (height() - dotSide) / 2.0;
    return {horizontalPadding, top, dotSide, dotSide};
}

QRectF AppStatusPill::symbolRect() const {
    if (!systemImage_)
        return {};
    const QSizeF box = AppSymbols::boxSize(symbolSize);
    return {dotRect().right() + spacing, (height() - box.height()) / 2.0, box.width(),
            box.height()};
}

QRectF AppStatusPill::titleRect() const {
    // The title starts after the symbol when there is one, else after the dot; its width is its
    // full advance, never elided.
    const qreal left = systemImage_ ? symbolRect().right() + spacing : dotRect().right() + spacing;
    const QFontMetricsF metrics(titleFont());
    return {left, (height() - metrics.height()) / 2.0, metrics.horizontalAdvance(title_),
            metrics.height()};
}

QSize AppStatusPill::sizeHint() const {
    // Example without a symbol: 10 + 10 padding, 7 for the dot, 8 spacing and the title's advance,
    // so a 60-unit title gives 95. A symbol adds its 12-unit box and another 8 of spacing; the
    // height adds 6 above and below the row.
    qreal width = horizontalPadding * 2 + dotSide + spacing +
                  QFontMetricsF(titleFont()).horizontalAdvance(title_);
    if (systemImage_)
        width += AppSymbols::boxSize(symbolSize).width() + spacing;
    return {qCeil(width), qCeil(rowHeight() + verticalPadding * 2)};
}

void AppStatusPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = effectiveColorScheme(this);
    const QRectF bounds(rect());
    // A radius of half the height makes both ends fully round; the surface goes first so the dot,
    // symbol and title land on top of it.
    paintRoundedSurface(painter, bounds, bounds.height() / 2.0,
                        SurfaceColors::subtleFill().resolve(scheme),
                        AppPalette::hairline().resolve(scheme));

    // No pen, so the dot has no outline around its tint.
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint_.resolve(scheme));
    painter.drawEllipse(dotRect());

    const QColor foreground = AppPalette::tertiaryText().resolve(scheme);
    if (systemImage_)
        AppSymbols::draw(painter, symbolRect(), *systemImage_, symbolSize, foreground);
    painter.setFont(titleFont());
    painter.setPen(foreground);
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
}

} // namespace kestrevale
