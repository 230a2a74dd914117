/*
 * Gives the thread row's selection and hover fills, each a DynamicColor that AppPalette::dynamic
 * builds from two sRGB values.
 */
#include "workspace/ThreadRowColors.h"

#include "design/AppPalette.h"

namespace kestrevale {

DynamicColor ThreadRowColors::selectionFill() {
    return AppPalette::dynamic(AppPalette::srgb(0.883, 0.912, 0.988, 0.94),
                               AppPalette::srgb(0.168, 0.198, 0.26));
}

DynamicColor ThreadRowColors::hoverFill() {
    return AppPalette::dynamic(AppPalette::srgb(1, 1, 1, 0.48), AppPalette::srgb(1, 1, 1, 0.04));
}

} // namespace kestrevale
