#pragma once

#include "design/AppAppearanceMode.h"
#include "design/ApplicationLook.h"

#include <QObject>

class QSettings;

namespace kestrevale {

class AppearanceProbe;

// The appearance the app draws in: the stored preference, and for `system` what the desktop
// prefers. It publishes the resulting scheme to every widget without a scheme of its own and
// repaints them, so colours resolved at paint time switch without rebuilding anything. The parts
// Qt draws itself follow through the application palette: a forced scheme always brings its own
// (Fusion) palette; `system` keeps the desktop's palette unless that palette contradicts what the
// desktop says it prefers (a portal asking for dark over a light Qt theme).
class AppearanceState : public QObject {
    Q_OBJECT
public:
    // `settings` and `probe` must outlive the state.
    AppearanceState(QSettings &settings, AppearanceProbe &probe, QObject *parent = nullptr);

    AppAppearanceMode mode() const { return mode_; }
    // Stores the preference and applies it.
    void setMode(AppAppearanceMode mode);

    ColorScheme colorScheme() const { return scheme_; }
    bool isDark() const { return scheme_ == ColorScheme::dark; }

signals:
    void modeChanged(AppAppearanceMode mode);
    void colorSchemeChanged(ColorScheme scheme);

private:
    void apply(bool force = false);

    QSettings &settings_;
    AppearanceProbe &probe_;
    AppAppearanceMode mode_;
    ColorScheme scheme_ = ColorScheme::light;
    ApplicationLook look_;
};

} // namespace kestrevale
