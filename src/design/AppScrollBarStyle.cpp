/*
 * A proxy style that lays out and paints a thin scroll bar with no buttons. pixelMetric fixes the
 * bar's width and the shortest thumb, subControlRect splits an inset track into groove, thumb and
 * the two page areas, and drawComplexControl paints only the thumb, as a rounded pill. apply gives
 * one instance to both bars of a scroll area, owned by that area. Colours are light and dark pairs
 * resolved against the widget's scheme each time the thumb is painted; every other control goes to
 * the base style.
 */
#include "design/AppScrollBarStyle.h"

#include "design/AppPalette.h"
#include "design/ColorScheme.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace kestrevale {

AppScrollBarStyle::AppScrollBarStyle(int endInset, QObject *parent)
    : QProxyStyle(), endInset_(std::max(0, endInset)) {
    // The QProxyStyle constructor takes a base style, not a parent, so ownership is set
    // afterwards.
    setParent(parent);
}

void AppScrollBarStyle::apply(QAbstractScrollArea *area, int endInset) {
    // Owned by the area, whose scroll bars go before it.
    auto *style = new AppScrollBarStyle(endInset, area);
    // Both bars share the one style object.
    for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        bar->setStyle(style);
        // The track is clear: what lies under the bar shows through.
        bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
        bar->setAutoFillBackground(false);
    }
}

DynamicColor AppScrollBarStyle::thumbColor() {
    return AppPalette::dynamic(AppPalette::srgb(0.118, 0.157, 0.247, 0.26),
                               AppPalette::srgb(1.0, 1.0, 1.0, 0.24));
}

DynamicColor AppScrollBarStyle::activeThumbColor() {
    return AppPalette::dynamic(AppPalette::srgb(0.118, 0.157, 0.247, 0.42),
                               AppPalette::srgb(1.0, 1.0, 1.0, 0.4));
}

int AppScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                   const QWidget *widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        return extent;
    case PM_ScrollBarSliderMin:
        return minimumThumbLength;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect AppScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                        SubControl subControl, const QWidget *widget) const {
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const bool vertical = bar->orientation == Qt::Vertical;
    const QRect whole = bar->rect;
    const int length = vertical ? whole.height() : whole.width();
    // The inset is at most a quarter of the bar's length, so at least half remains as track:
    // length 40 with endInset 20 gives inset 10 and a groove of 20.
    const int inset = std::min(endInset_, length / 4);
    const QRect groove =
        vertical ? whole.adjusted(0, inset, 0, -inset) : whole.adjusted(inset, 0, -inset, 0);
    const int grooveLength = vertical ? groove.height() : groove.width();
    const int range = bar->maximum - bar->minimum;
    int thumbLength = grooveLength;
    if (range > 0) {
        const qint64 page = std::max(1, bar->pageStep);
        // The thumb shows the visible share of the content, page / (range + page): groove 200,
        // range 300, page 100 gives 50. The 64-bit product cannot overflow, and a zero pageStep
        // counts as 1.
        thumbLength = int(qint64(grooveLength) * page / (range + page));
        // At least minimumThumbLength, unless the groove itself is shorter; then the thumb fills
        // it.
        thumbLength =
            std::clamp(thumbLength, std::min(minimumThumbLength, grooveLength), grooveLength);
    }
    // Maps the position into the free space beside the thumb: range 0 to 300 at 150 with 150 free
    // gives 75. upsideDown reverses the direction.
    const int thumbStart = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                   grooveLength - thumbLength, bar->upsideDown);
    const auto span = [&](int from, int size) {
        return vertical ? QRect(groove.left(), groove.top() + from, groove.width(), size)
                        : QRect(groove.left() + from, groove.top(), size, groove.height());
    };
    QRect result;
    switch (subControl) {
    case SC_ScrollBarGroove:
        result = groove;
        break;
    case SC_ScrollBarSlider:
        result = span(thumbStart, thumbLength);
        break;
    case SC_ScrollBarSubPage:
        result = span(0, thumbStart);
        break;
    case SC_ScrollBarAddPage:
        result = span(thumbStart + thumbLength, grooveLength - thumbStart - thumbLength);
        break;
    default:
        // No arrow buttons, no first/last buttons.
        break;
    }
    // visualRect mirrors horizontal bars in right-to-left layouts.
    return visualRect(bar->direction, whole, result);
}

void AppScrollBarStyle::drawComplexControl(ComplexControl control,
                                           const QStyleOptionComplex *option, QPainter *painter,
                                           const QWidget *widget) const {
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // With nothing to scroll nothing is drawn, and the clear track leaves the bar invisible.
    if (bar->maximum <= bar->minimum)
        return;
    const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
    const bool vertical = bar->orientation == Qt::Vertical;
    // The thumb keeps to the far side of the bar, away from the content it scrolls.
    QRectF thumb(slider);
    if (vertical) {
        // On the 10-wide bar, the 6-wide thumb ends 2 pixels before the far edge: right() 9 gives
        // a left edge of 10 - 2 - 6 = 2.
        thumb.setLeft(slider.right() + 1 - 2 - thumbThickness);
        thumb.setWidth(thumbThickness);
    } else {
        thumb.setTop(slider.bottom() + 1 - 2 - thumbThickness);
        thumb.setHeight(thumbThickness);
    }
    // Hovering or pressing the thumb itself is what darkens it; hovering elsewhere on the bar does
    // not.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                        (bar->state & (State_MouseOver | State_Sunken));
    // Without a widget there is no scheme to read, so light is used.
    const ColorScheme scheme = widget ? effectiveColorScheme(widget) : ColorScheme::light;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush((active ? activeThumbColor() : thumbColor()).resolve(scheme));
    // Half the thickness rounds each end into a full semicircle.
    const qreal radius = thumbThickness / 2.0;
    painter->drawRoundedRect(thumb, radius, radius);
    painter->restore();
}

} // namespace kestrevale
