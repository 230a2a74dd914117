#pragma once

#include "design/DynamicColor.h"

namespace kestrevale {

// The shared sRGB colours: four that are the same in both appearances and the light/dark pairs
// that most views draw with.
struct AppPalette {
    // An sRGB colour from components in 0...1; opaque unless `alpha` says otherwise.
    static QColor srgb(double red, double green, double blue, double alpha = 1.0);
    static DynamicColor dynamic(const QColor &light, const QColor &dark) { return {light, dark}; }

    static const QColor &accent();
    static const QColor &ink();
    static const QColor &success();
    static const QColor &destructive();

    static DynamicColor primaryText();
    static DynamicColor secondaryText();
    static DynamicColor tertiaryText();
    static DynamicColor hairline();
    static DynamicColor workbench();
    static DynamicColor link();
};

} // namespace kestrevale
