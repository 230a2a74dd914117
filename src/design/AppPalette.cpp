/*
 * Defines the palette's colours from sRGB float components. The four fixed colours are
 * function-local statics, built once and returned by reference. Each light/dark pair is made anew
 * on every call.
 */
#include "design/AppPalette.h"

namespace kestrevale {

// Components are narrowed to float for QColor::fromRgbF; no range check is made here.
QColor AppPalette::srgb(double red, double green, double blue, double alpha) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                            static_cast<float>(blue), static_cast<float>(alpha));
}

// The reference to the static stays valid for the program's life. Callers that copy it before
// setAlphaF, as the field painters do, leave the shared colour untouched.
const QColor &AppPalette::accent() {
    static const QColor color = srgb(0.5569, 0.6549, 1.0);
    return color;
}

const QColor &AppPalette::ink() {
    static const QColor color = srgb(0.086, 0.105, 0.149);
    return color;
}

const QColor &AppPalette::success() {
    static const QColor color = srgb(0.45, 0.78, 0.56);
    return color;
}

const QColor &AppPalette::destructive() {
    static const QColor color = srgb(0.86, 0.45, 0.43);
    return color;
}

DynamicColor AppPalette::primaryText() {
    return dynamic(srgb(0.1, 0.117, 0.157), srgb(0.94, 0.95, 0.97));
}

DynamicColor AppPalette::secondaryText() {
    return dynamic(srgb(0.486, 0.537, 0.62), srgb(0.53, 0.57, 0.64));
}

DynamicColor AppPalette::tertiaryText() {
    return dynamic(srgb(0.302, 0.349, 0.431), srgb(0.72, 0.75, 0.8));
}

DynamicColor AppPalette::hairline() {
    return dynamic(srgb(0.118, 0.157, 0.247, 0.1), srgb(1.0, 1.0, 1.0, 0.055));
}

DynamicColor AppPalette::workbench() {
    return dynamic(srgb(0.966, 0.972, 0.985), srgb(0.078, 0.085, 0.105));
}

DynamicColor AppPalette::link() {
    return dynamic(srgb(0.255, 0.341, 0.557), srgb(0.678, 0.744, 0.91));
}

} // namespace kestrevale
