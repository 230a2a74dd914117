/*
 * Resolves the stored mode and the probe's answer into one scheme. The constructor reads the mode,
 * listens for the probe's changes and applies once with force, so the scheme is published even
 * when it starts out light. Mode changes and probe changes both end in apply.
 */
#include "design/AppearanceState.h"

#include "design/AppearanceProbe.h"

#include <QSettings>

namespace kestrevale {

AppearanceState::AppearanceState(QSettings &settings, AppearanceProbe &probe, QObject *parent)
    : QObject(parent), settings_(settings), probe_(probe), mode_(readAppearanceMode(settings)) {
    connect(&probe_, &AppearanceProbe::systemIsDarkChanged, this, [this] { apply(); });
    apply(true);
}

void AppearanceState::setMode(AppAppearanceMode mode) {
    // The mode is written before the equality check, so it is stored even when it is unchanged.
    writeAppearanceMode(settings_, mode);
    if (mode == mode_)
        return;
    mode_ = mode;
    emit modeChanged(mode);
    apply();
}

void AppearanceState::apply(bool force) {
    const std::optional<ColorScheme> forced = kestrevale::colorScheme(mode_);
    const ColorScheme scheme =
        forced.value_or(probe_.systemIsDark() ? ColorScheme::dark : ColorScheme::light);
    const bool desktopLooksDark =
        AppearanceProbe::paletteLooksDark(ApplicationLook::desktopPalette());
    // The house palette is used whenever the mode pins a scheme, or when the desktop palette's
    // darkness disagrees with the probe (the portal says dark over a light palette).
    if (forced || desktopLooksDark != (scheme == ColorScheme::dark))
        look_.force(scheme);
    else
        look_.followDesktop();
    if (scheme == scheme_ && !force)
        return;
    scheme_ = scheme;
    setApplicationColorScheme(scheme);
    emit colorSchemeChanged(scheme);
}

} // namespace kestrevale
