/*
 * Paints the window backdrop: a diagonal wash between two colours chosen for the colour scheme,
 * then three radial glows, each filled over the whole rect in turn. The glow centres are fractions
 * of the rect, so they stay in place as it resizes. The static paint does all the work, so any
 * painter can draw the backdrop, and paintEvent only passes it the widget's rect and effective
 * scheme.
 */
#include "design/AppBackdrop.h"

#include "design/AppPalette.h"
#include "design/ContinuousShape.h"

#include <QPainter>
#include <QRadialGradient>

namespace kestrevale {

namespace {

// One glow layer. unitCentre is the centre as a fraction of width and height, where (0, 0) is the
// top-left corner and (1, 1) the bottom-right. The radii are in pixels of the painted rect and do
// not scale with it.
struct Glow {
    QPointF unitCentre;
    qreal startRadius;
    qreal endRadius;
    DynamicColor color;
};

// Built once on the first call. The order matters, because each later layer paints over the ones
// before it.
const std::array<Glow, 3> &glows() {
    static const std::array<Glow, 3> layers{{
        {{0.0, 0.0},
         28,
         560,
         AppPalette::dynamic(AppPalette::srgb(0.749, 0.784, 0.914, 0.54),
                             AppPalette::srgb(0.353, 0.439, 0.714, 0.16))},
        {{0.92, 0.08},
         20,
         460,
         AppPalette::dynamic(AppPalette::srgb(0.839, 0.8, 0.918, 0.44),
                             AppPalette::srgb(0.482, 0.447, 0.694, 0.12))},
        {{0.52, 0.42},
         24,
         360,
         AppPalette::dynamic(AppPalette::srgb(0.988, 0.929, 0.855, 0.28),
                             AppPalette::srgb(0.36, 0.31, 0.274, 0.1))},
    }};
    return layers;
}

// Keeps the colour's RGB and only zeroes its alpha.
QColor transparent(QColor color) {
    color.setAlpha(0);
    return color;
}

} // namespace

AppBackdrop::AppBackdrop(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AppBackdrop::paint(QPainter &painter, const QRectF &rect, ColorScheme scheme) {
    static const DynamicColor washStart = AppPalette::dynamic(
        AppPalette::srgb(0.973, 0.976, 0.988), AppPalette::srgb(0.067, 0.078, 0.102));
    static const DynamicColor washEnd = AppPalette::dynamic(AppPalette::srgb(0.944, 0.951, 0.969),
                                                            AppPalette::srgb(0.043, 0.051, 0.071));
    // Paired with the restore at the end, so the caller's painter comes back unchanged.
    painter.save();
    painter.fillRect(rect, diagonalGradient(washStart.resolve(scheme), washEnd.resolve(scheme)));

    for (const Glow &glow : glows()) {
        // For example, the second glow in an 800 by 600 rect at the origin is centred at (0.92 ×
        // 800, 0.08 × 600) = (736, 48).
        const QPointF centre(rect.left() + glow.unitCentre.x() * rect.width(),
                             rect.top() + glow.unitCentre.y() * rect.height());
        // Fading to the same colour at zero alpha (rather than to transparent black) keeps the
        // glow's hue all the way out, as premultiplied blending of "clear" does.
        const QColor color = glow.color.resolve(scheme);
        // Solid inside the start radius, then fading linearly with distance to the end radius.
        QRadialGradient gradient(centre, glow.endRadius);
        gradient.setColorAt(0.0, color);
        // The stop sits at the ratio of the two radii. For the first glow that is 28 / 560 = 0.05,
        // so the colour is solid out to 5% of the radius.
        gradient.setColorAt(glow.startRadius / glow.endRadius, color);
        gradient.setColorAt(1.0, transparent(color));
        painter.fillRect(rect, gradient);
    }
    painter.restore();
}

void AppBackdrop::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), effectiveColorScheme(this));
}

} // namespace kestrevale
