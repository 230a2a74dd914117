#pragma once

#include "design/ColorScheme.h"
#include "model/Json.h"

#include <QString>

class QSettings;

namespace kestrevale {

// The user's appearance preference; "system" follows the desktop.
enum class AppAppearanceMode { system, light, dark };

template <> struct EnumCases<AppAppearanceMode> {
    static constexpr std::array<std::pair<AppAppearanceMode, const char *>, 3> values{{
        {AppAppearanceMode::system, "system"},
        {AppAppearanceMode::light, "light"},
        {AppAppearanceMode::dark, "dark"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = false;
};

inline size_t qHash(AppAppearanceMode mode, size_t seed = 0) {
    return rawValueHash(mode, seed);
}

QString title(AppAppearanceMode mode);
// The scheme the windows are pinned to; none leaves the choice to the desktop.
std::optional<ColorScheme> colorScheme(AppAppearanceMode mode);

inline constexpr const char *appAppearanceModeKey = "appAppearanceMode";

// The stored preference; a missing value or one that names no mode reads as `system`.
AppAppearanceMode readAppearanceMode(const QSettings &settings);
void writeAppearanceMode(QSettings &settings, AppAppearanceMode mode);

} // namespace kestrevale
