/*
 * Multiplies the alpha of both variants by the factor; for example, alpha 0.8 times 0.5 gives 0.4.
 */
#include "design/DynamicColor.h"

namespace kestrevale {

namespace {

QColor scaledAlpha(QColor color, double factor) {
    color.setAlphaF(static_cast<float>(color.alphaF() * factor));
    return color;
}

} // namespace

DynamicColor DynamicColor::withOpacity(double factor) const {
    return {scaledAlpha(light, factor), scaledAlpha(dark, factor)};
}

} // namespace kestrevale
