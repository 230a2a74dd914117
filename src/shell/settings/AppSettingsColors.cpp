/*
 * Supplies the colours of the settings window as DynamicColor pairs, and each pair is resolved
 * against a colour scheme where it is painted. The text and hairline colours forward to the shared
 * palette under settings names. The surface fills are defined here as fixed sRGB pairs.
 * hostSystemName picks a platform name at compile time.
 */
#include "shell/settings/AppSettingsColors.h"

#include "design/AppPalette.h"

namespace kestrevale {

DynamicColor AppSettingsColors::bodyText() {
    return AppPalette::primaryText();
}

DynamicColor AppSettingsColors::mutedText() {
    return AppPalette::tertiaryText();
}

DynamicColor AppSettingsColors::secondaryText() {
    return AppPalette::secondaryText();
}

DynamicColor AppSettingsColors::hairline() {
    return AppPalette::hairline();
}

DynamicColor AppSettingsColors::selectionFill() {
    return {AppPalette::srgb(0.883, 0.912, 0.988, 0.94), AppPalette::srgb(0.168, 0.198, 0.26)};
}

DynamicColor AppSettingsColors::badgeFill() {
    return {AppPalette::srgb(1.0, 0.998, 0.996, 0.62), AppPalette::srgb(1.0, 1.0, 1.0, 0.03)};
}

DynamicColor AppSettingsColors::sidebarBase() {
    return {AppPalette::srgb(0.955, 0.963, 0.98, 0.88), AppPalette::srgb(0.07, 0.08, 0.105)};
}

DynamicColor AppSettingsColors::shellTone() {
    return {AppPalette::srgb(0.946, 0.952, 0.97), AppPalette::srgb(0.1, 0.109, 0.137)};
}

DynamicColor AppSettingsColors::raisedTone() {
    return {AppPalette::srgb(1.0, 0.998, 0.996, 0.72), AppPalette::srgb(0.129, 0.141, 0.176, 0.94)};
}

// Both entries are the same palette accent, so the accent does not change between schemes.
DynamicColor AppSettingsColors::accent() {
    return {AppPalette::accent(), AppPalette::accent()};
}

// Chosen at compile time: every build without Q_OS_MACOS says Linux, whatever platform it targets.
QString hostSystemName() {
#ifdef Q_OS_MACOS
    return QStringLiteral("macOS");
#else
    return QStringLiteral("Linux");
#endif
}

} // namespace kestrevale
