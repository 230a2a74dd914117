#pragma once

#include "design/DynamicColor.h"

namespace kestrevale {

// The fills of the thread rows and their badges.
struct ThreadRowColors {
    static DynamicColor selectionFill();
    // Also the badges' fill.
    static DynamicColor hoverFill();
    static DynamicColor badgeFill() { return hoverFill(); }
};

} // namespace kestrevale
