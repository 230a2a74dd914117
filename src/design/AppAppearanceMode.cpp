/*
 * Maps each appearance mode to a display title and to the color scheme it pins the windows to. It
 * saves the mode in QSettings as its raw string and reads it back, falling back to system when the
 * stored value is missing, is not a string, or names no mode.
 */
#include "design/AppAppearanceMode.h"

#include <QSettings>

namespace kestrevale {

QString title(AppAppearanceMode mode) {
    switch (mode) {
    case AppAppearanceMode::system:
        return QStringLiteral("System");
    case AppAppearanceMode::light:
        return QStringLiteral("Light");
    case AppAppearanceMode::dark:
        return QStringLiteral("Dark");
    }
    // Reached only for a value outside the three listed cases.
    return {};
}

std::optional<ColorScheme> colorScheme(AppAppearanceMode mode) {
    switch (mode) {
    case AppAppearanceMode::system:
        return std::nullopt;
    case AppAppearanceMode::light:
        return ColorScheme::light;
    case AppAppearanceMode::dark:
        return ColorScheme::dark;
    }
    // As above, a value that is not a listed case pins no scheme.
    return std::nullopt;
}

AppAppearanceMode readAppearanceMode(const QSettings &settings) {
    const QVariant stored = settings.value(QLatin1StringView(appAppearanceModeKey));
    // Only a string is accepted. An integer stored under the key reads as system rather than being
    // converted.
    if (stored.typeId() != QMetaType::QString)
        return AppAppearanceMode::system;
    return fromRawValue<AppAppearanceMode>(stored.toString()).value_or(AppAppearanceMode::system);
}

void writeAppearanceMode(QSettings &settings, AppAppearanceMode mode) {
    settings.setValue(QLatin1StringView(appAppearanceModeKey), rawValue(mode));
}

} // namespace kestrevale
