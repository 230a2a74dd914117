#pragma once

#include "model/WorkspaceEnumerations.h"

namespace kestrevale {

// Where keys are being interpreted: the focus zone and the workspace's mode.
struct ShortcutContext {
    FocusedZone focusedZone = FocusedZone::threadList;
    DesktopMode mode = DesktopMode::inbox;

    bool operator==(const ShortcutContext &) const = default;
};

} // namespace kestrevale
