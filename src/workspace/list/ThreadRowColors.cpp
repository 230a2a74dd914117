/*
 * Each fill is built once, on its first call, as a function-local static and returned by value;
 * callers resolve it against the widget's colour scheme before painting.
 */
#include "workspace/list/ThreadRowColors.h"

#include "design/AppPalette.h"

namespace kestrevale {

DynamicColor ThreadRowColors::selectionFill() {
    static const DynamicColor color = AppPalette::dynamic(
        AppPalette::srgb(0.883, 0.912, 0.988, 0.94), AppPalette::srgb(0.168, 0.198, 0.26));
    return color;
}

DynamicColor ThreadRowColors::hoverFill() {
    static const DynamicColor color =
        AppPalette::dynamic(AppPalette::srgb(1, 1, 1, 0.48), AppPalette::srgb(1, 1, 1, 0.04));
    return color;
}

} // namespace kestrevale
