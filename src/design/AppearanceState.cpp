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
    writeAppearanceMode(settings_, mode);
    if (mode == mode_)
        return;
    mode_ = mode;
    emit modeChanged(mode);
    apply();
}

void AppearanceState::apply(bool force) {
    const ColorScheme scheme = kestrevale::colorScheme(mode_).value_or(
        probe_.systemIsDark() ? ColorScheme::dark : ColorScheme::light);
    if (scheme == scheme_ && !force)
        return;
    scheme_ = scheme;
    setApplicationColorScheme(scheme);
    emit colorSchemeChanged(scheme);
}

} // namespace kestrevale
