#pragma once

#include "design/DynamicColor.h"

namespace kestrevale {

// The rail's own fills besides the palette's text colours and hairline.
struct RailColors {
    static DynamicColor selectedRowFill();
    static DynamicColor selectionBar();
};

} // namespace kestrevale
