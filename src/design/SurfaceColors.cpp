/*
 * Defines shared surface colours, each built by AppPalette::dynamic from two sRGB colours with
 * their own alpha. The paired colours differ in opacity, from 0.03 in subtleFill's second colour
 * to 0.985 in workspaceSurface's.
 */
#include "design/SurfaceColors.h"

#include "design/AppPalette.h"

namespace kestrevale {

DynamicColor SurfaceColors::workspaceSurface() {
    return AppPalette::dynamic(AppPalette::srgb(0.986, 0.989, 0.995, 0.94),
                               AppPalette::srgb(0.083, 0.091, 0.112, 0.985));
}

DynamicColor SurfaceColors::strongHairline() {
    return AppPalette::dynamic(AppPalette::srgb(0.118, 0.157, 0.247, 0.18),
                               AppPalette::srgb(1.0, 1.0, 1.0, 0.1));
}

DynamicColor SurfaceColors::subtleFill() {
    return AppPalette::dynamic(AppPalette::srgb(1.0, 0.998, 0.996, 0.62),
                               AppPalette::srgb(1.0, 1.0, 1.0, 0.03));
}

DynamicColor SurfaceColors::accentWash() {
    return AppPalette::dynamic(AppPalette::srgb(1.0, 1.0, 1.0, 0.82),
                               AppPalette::srgb(0.5569, 0.6549, 1.0, 0.12));
}

} // namespace kestrevale
