#pragma once

#include "design/DynamicColor.h"

namespace kestrevale {

// Pairs that several surfaces, fields and buttons share besides the named palette entries.
struct SurfaceColors {
    // Behind the workspace content and the composer pane.
    static DynamicColor workspaceSurface();
    // The border of overlay cards, selected cards and secondary pills.
    static DynamicColor strongHairline();
    // The fill of the subtle surface level, quiet pills, status pills and resting fields.
    static DynamicColor subtleFill();
    // The focused hero field's first gradient stop, the secondary pill fill and the empty-state
    // disc.
    static DynamicColor accentWash();
};

} // namespace kestrevale
