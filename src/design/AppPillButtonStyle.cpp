/*
 * Gives the capsule button's metrics and per-tone colours, and paints it at a press progress.
 * paint scales the whole pill about its centre, dims only the fill's alpha and draws a capsule
 * whose radius is half the shorter side. It lays the label inside the same padding that size adds
 * around it, so the measured and painted layouts agree.
 */
#include "design/AppPillButtonStyle.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/ContinuousShape.h"
#include "design/SurfaceColors.h"

#include <QPainter>

namespace kestrevale {

namespace {

constexpr double pressedFillOpacity = 0.86;
constexpr double pressedScale = 0.985;

// The same colour in both schemes, for tones whose colour does not follow the appearance.
DynamicColor fixed(const QColor &color) {
    return {color, color};
}

} // namespace

QFont AppPillButtonStyle::font() const {
    return systemFont(compact ? 12 : 13, QFont::DemiBold);
}

QMarginsF AppPillButtonStyle::padding() const {
    return compact ? QMarginsF(11, 7, 11, 7) : QMarginsF(14, 10, 14, 10);
}

QSizeF AppPillButtonStyle::size(const AppButtonLabel &label) const {
    const QSizeF content = label.size(font());
    const QMarginsF pad = padding();
    return {content.width() + pad.left() + pad.right(),
            content.height() + pad.top() + pad.bottom()};
}

DynamicColor AppPillButtonStyle::foreground(AppButtonTone tone) {
    // The accent tone draws ink on the accent fill in both schemes; every other tone uses the
    // scheme's primary text.
    return tone == AppButtonTone::accent ? fixed(AppPalette::ink()) : AppPalette::primaryText();
}

DynamicColor AppPillButtonStyle::fill(AppButtonTone tone) {
    switch (tone) {
    case AppButtonTone::quiet:
        return SurfaceColors::subtleFill();
    case AppButtonTone::secondary:
        return SurfaceColors::accentWash();
    case AppButtonTone::accent:
        return fixed(AppPalette::accent());
    case AppButtonTone::destructive:
        return fixed(AppPalette::destructive()).withOpacity(0.78);
    }
    // Reached only for a value outside the listed tones, giving a default DynamicColor.
    return {};
}

DynamicColor AppPillButtonStyle::border(AppButtonTone tone) {
    switch (tone) {
    case AppButtonTone::quiet:
        return AppPalette::hairline();
    case AppButtonTone::secondary:
        return SurfaceColors::strongHairline();
    case AppButtonTone::accent:
        return fixed(Qt::transparent);
    case AppButtonTone::destructive:
        return fixed(AppPalette::destructive()).withOpacity(0.28);
    }
    return {};
}

void AppPillButtonStyle::paint(QPainter &painter, const QRectF &bounds,
                               const AppButtonConfiguration &configuration,
                               ColorScheme scheme) const {
    // Progress is clamped, so the scale stays between 1 and 0.985: at 0.5 it is 1 − 0.015 × 0.5 =
    // 0.9925.
    const double progress = std::clamp(configuration.pressProgress, 0.0, 1.0);
    painter.save();
    const qreal scale = 1.0 - (1.0 - pressedScale) * progress;
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    QColor fillColor = fill(tone).resolve(scheme);
    // This multiplies the tone's own alpha: an opaque accent fill ends at 0.86 when fully pressed.
    // The border is not dimmed.
    fillColor.setAlphaF(
        static_cast<float>(fillColor.alphaF() * (1.0 - (1.0 - pressedFillOpacity) * progress)));
    paintRoundedSurface(painter, bounds, std::min(bounds.width(), bounds.height()) / 2.0, fillColor,
                        border(tone).resolve(scheme));

    const QMarginsF pad = padding();
    configuration.label.paint(painter, bounds.marginsRemoved(pad), font(),
                              foreground(tone).resolve(scheme));
    // restore drops the scale transform, handing the caller's painter back as it was.
    painter.restore();
}

} // namespace kestrevale
