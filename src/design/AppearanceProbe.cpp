/*
 * Tracks whether the system appearance is dark, taking a clear preference from a portal setting
 * when there is one and otherwise reading the desktop palette. The starting value comes from the
 * palette. After that, each application palette change and each portal value goes through
 * reevaluate, which emits systemIsDarkChanged only when the answer flips.
 */
#include "design/AppearanceProbe.h"

#include "design/ApplicationLook.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace kestrevale {

namespace {

// The portal's color-scheme values: 0 no preference, 1 prefer dark, 2 prefer light.
std::optional<bool> prefersDark(const QVariant &value) {
    // A value that is not a number, or any number other than 1 or 2, means no preference, and the
    // palette decides.
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}

} // namespace

AppearanceProbe::AppearanceProbe(QObject *parent) : AppearanceProbe(sessionPortal(), parent) {}

AppearanceProbe::AppearanceProbe(std::optional<Portal> portal, QObject *parent) : QObject(parent) {
    dark_ = paletteLooksDark(ApplicationLook::desktopPalette());
    if (qApp)
        qApp->installEventFilter(this);
    if (portal) {
        // No portal, no such setting or no answer in time: the palette keeps deciding.
        auto *setting =
            new PortalSetting(std::move(*portal), QString::fromLatin1(appearanceNamespace),
                              QString::fromLatin1(colorSchemeKey), this);
        connect(setting, &PortalSetting::valueChanged, this, &AppearanceProbe::applyPortalValue);
    }
}

// Dark when the window background is less light than its text, as with light text on a near-black
// window.
bool AppearanceProbe::paletteLooksDark(const QPalette &palette) {
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}

bool AppearanceProbe::eventFilter(QObject *watched, QEvent *event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        reevaluate();
    return QObject::eventFilter(watched, event);
}

void AppearanceProbe::applyPortalValue(const QVariant &value) {
    portalPrefersDark_ = prefersDark(value);
    reevaluate();
}

void AppearanceProbe::reevaluate() {
    // A portal preference overrides the palette; without one, the palette is read again.
    const bool dark =
        portalPrefersDark_.value_or(paletteLooksDark(ApplicationLook::desktopPalette()));
    if (dark == dark_)
        return;
    dark_ = dark;
    emit systemIsDarkChanged(dark);
}

} // namespace kestrevale
