/*
 * Builds the rail's two scheme-dependent fills: a translucent background for the selected row, and
 * a selection bar made from the accent colour at 78% opacity.
 */
#include "workspace/rail/RailColors.h"

#include "design/AppPalette.h"

namespace kestrevale {

DynamicColor RailColors::selectedRowFill() {
    return AppPalette::dynamic(AppPalette::srgb(0.886, 0.906, 0.944, 0.52),
                               AppPalette::srgb(1.0, 1.0, 1.0, 0.05));
}

DynamicColor RailColors::selectionBar() {
    QColor bar = AppPalette::accent();
    bar.setAlphaF(0.78f);
    return AppPalette::dynamic(bar, bar);
}

} // namespace kestrevale
