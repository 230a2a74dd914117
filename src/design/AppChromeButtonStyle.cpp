/*
 * Sizes and paints the toolbar chrome button. paint scales the whole drawing about its centre by
 * the press progress. It then lays down a rounded background whose alpha grows with the progress.
 * Last it draws the label in a colour blended between the foregrounds at rest and when pressed.
 */
#include "design/AppChromeButtonStyle.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/ContinuousShape.h"

#include <QPainter>

namespace kestrevale {

namespace {

// Scale when fully pressed: 98.5% of full size.
constexpr double pressedScale = 0.985;

// Blends each component linearly, alpha included: t = 0 gives from and t = 1 gives to.
QColor mix(const QColor &from, const QColor &to, double t) {
    auto lerp = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

QFont AppChromeButtonStyle::font() {
    return systemFont(13, QFont::Medium);
}

QSizeF AppChromeButtonStyle::size(const AppButtonLabel &label) const {
    const QSizeF content = label.size(font());
    // A 12 by 16 label gives a 28 by 28 button, and a 40 by 16 label gives 40 by 28.
    return {std::max(minimumSide, content.width()), std::max(minimumSide, content.height())};
}

DynamicColor AppChromeButtonStyle::foreground(bool pressed) const {
    // The accent tone uses the same colour in both schemes, pressed or not, so only the standard
    // tone changes colour on press.
    if (tone == AppChromeButtonTone::accent)
        return {AppPalette::accent(), AppPalette::accent()};
    return pressed ? AppPalette::primaryText() : AppPalette::tertiaryText();
}

DynamicColor AppChromeButtonStyle::pressedBackground() const {
    if (tone == AppChromeButtonTone::accent) {
        const DynamicColor accent{AppPalette::accent(), AppPalette::accent()};
        // Takes the light variant at 16% opacity and the dark variant at 22%.
        return {accent.withOpacity(0.16).light, accent.withOpacity(0.22).dark};
    }
    return AppPalette::dynamic(AppPalette::srgb(0.118, 0.157, 0.247, 0.09),
                               AppPalette::srgb(1.0, 1.0, 1.0, 0.06));
}

void AppChromeButtonStyle::paint(QPainter &painter, const QRectF &bounds,
                                 const AppButtonConfiguration &configuration,
                                 ColorScheme scheme) const {
    // Clamped, so a progress outside 0 to 1 can neither enlarge the button nor push alpha out of
    // range.
    const double progress = std::clamp(configuration.pressProgress, 0.0, 1.0);
    painter.save();
    // For example, progress 0.5 gives a scale of 1 − 0.015 × 0.5 = 0.9925.
    const qreal scale = 1.0 - (1.0 - pressedScale) * progress;
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    // At rest nothing is drawn behind the label.
    if (progress > 0.0) {
        QColor background = pressedBackground().resolve(scheme);
        background.setAlphaF(static_cast<float>(background.alphaF() * progress));
        // A transparent border colour leaves only the fill visible.
        paintRoundedSurface(painter, bounds, cornerRadius, background, Qt::transparent);
    }
    const QColor color =
        mix(foreground(false).resolve(scheme), foreground(true).resolve(scheme), progress);
    configuration.label.paint(painter, bounds, font(), color);
    painter.restore();
}

} // namespace kestrevale
