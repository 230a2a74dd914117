#pragma once

#include "design/DynamicColor.h"

#include <QString>

namespace kestrevale {

// The colours of the settings window and the sign-in screen beyond the shared text colours.
struct AppSettingsColors {
    static DynamicColor bodyText();
    static DynamicColor mutedText();
    static DynamicColor secondaryText();
    static DynamicColor hairline();
    static DynamicColor selectionFill();
    static DynamicColor badgeFill();
    static DynamicColor sidebarBase();
    static DynamicColor shellTone();
    static DynamicColor raisedTone();
    static DynamicColor accent();
};

// The operating system the app runs on, as texts that name it say it.
QString hostSystemName();

} // namespace kestrevale
