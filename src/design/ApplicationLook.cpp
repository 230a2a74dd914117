/*
 * Builds the house Fusion palettes and swaps Qt's style and palette between them and the
 * desktop's. On the first switch away from the desktop, force saves the desktop style name and
 * palette, the palette as a property on the application object. Later switches between the two
 * forced schemes keep that first copy. followDesktop restores both and clears the property. While
 * the copy exists, desktopPalette returns it, so callers judge the desktop rather than the house
 * palette. Without a QApplication, every switch does nothing and no popup look is created.
 */
#include "design/ApplicationLook.h"

#include "design/AppPalette.h"
#include "design/AppPopupLook.h"

#include <QApplication>
#include <QStyle>
#include <QVariant>

namespace kestrevale {

namespace {

// Kept on the application object, so the desktop's palette stays known to whoever asks (the
// appearance probe) for exactly as long as ours replaces it.
constexpr const char *desktopPaletteProperty = "kestrevaleDesktopPalette";

// This is null when there is no application instance or the instance is not a QApplication.
QApplication *application() {
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

struct SchemeColours {
    QColor window, windowText, base, alternateBase, button, text, placeholder, disabledText;
    QColor light, midlight, mid, dark, shadow;
    QColor highlight, highlightedText, toolTipBase, link;
};

// Roles that AppPalette defines come from its light/dark pairs, resolved for `scheme`. The rest
// are fixed sRGB values per scheme. In light, the highlight uses the accent and ink colours
// instead.
SchemeColours colours(ColorScheme scheme) {
    const auto pick = [scheme](const DynamicColor &pair) { return pair.resolve(scheme); };
    if (scheme == ColorScheme::dark)
        return {
            .window = pick(AppPalette::workbench()),
            .windowText = pick(AppPalette::primaryText()),
            .base = AppPalette::srgb(0.105, 0.114, 0.14),
            .alternateBase = AppPalette::srgb(0.125, 0.135, 0.165),
            .button = AppPalette::srgb(0.14, 0.15, 0.18),
            .text = pick(AppPalette::primaryText()),
            .placeholder = pick(AppPalette::secondaryText()),
            .disabledText = AppPalette::srgb(0.4, 0.43, 0.49),
            .light = AppPalette::srgb(0.26, 0.28, 0.33),
            .midlight = AppPalette::srgb(0.2, 0.215, 0.255),
            .mid = AppPalette::srgb(0.12, 0.13, 0.155),
            .dark = AppPalette::srgb(0.05, 0.055, 0.07),
            .shadow = AppPalette::srgb(0, 0, 0),
            .highlight = AppPalette::srgb(0.334, 0.393, 0.6),
            .highlightedText = pick(AppPalette::primaryText()),
            .toolTipBase = AppPalette::srgb(0.15, 0.16, 0.19),
            .link = pick(AppPalette::link()),
        };
    return {
        .window = pick(AppPalette::workbench()),
        .windowText = pick(AppPalette::primaryText()),
        .base = AppPalette::srgb(1, 1, 1),
        .alternateBase = AppPalette::srgb(0.945, 0.953, 0.97),
        .button = AppPalette::srgb(0.94, 0.948, 0.965),
        .text = pick(AppPalette::primaryText()),
        .placeholder = pick(AppPalette::secondaryText()),
        .disabledText = AppPalette::srgb(0.6, 0.63, 0.68),
        .light = AppPalette::srgb(1, 1, 1),
        .midlight = AppPalette::srgb(0.9, 0.91, 0.93),
        .mid = AppPalette::srgb(0.78, 0.8, 0.84),
        .dark = AppPalette::srgb(0.62, 0.65, 0.7),
        .shadow = AppPalette::srgb(0.3, 0.32, 0.36),
        .highlight = AppPalette::accent(),
        .highlightedText = AppPalette::ink(),
        .toolTipBase = AppPalette::srgb(1, 1, 1),
        .link = pick(AppPalette::link()),
    };
}

} // namespace

// The popup look is created only when a QApplication exists.
ApplicationLook::ApplicationLook()
    : popups_(application() ? std::make_unique<AppPopupLook>() : nullptr) {}

// The desktop look is restored on destruction only if a scheme is still forced.
ApplicationLook::~ApplicationLook() {
    followDesktop();
}

// Starts from a default palette and overwrites the roles listed. BrightText is white in both
// schemes.
QPalette ApplicationLook::palette(ColorScheme scheme) {
    const SchemeColours c = colours(scheme);
    QPalette palette;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, c.window},
        {QPalette::WindowText, c.windowText},
        {QPalette::Base, c.base},
        {QPalette::AlternateBase, c.alternateBase},
        {QPalette::ToolTipBase, c.toolTipBase},
        {QPalette::ToolTipText, c.text},
        {QPalette::PlaceholderText, c.placeholder},
        {QPalette::Text, c.text},
        {QPalette::Button, c.button},
        {QPalette::ButtonText, c.text},
        {QPalette::BrightText, AppPalette::srgb(1, 1, 1)},
        {QPalette::Light, c.light},
        {QPalette::Midlight, c.midlight},
        {QPalette::Mid, c.mid},
        {QPalette::Dark, c.dark},
        {QPalette::Shadow, c.shadow},
        // A selection keeps its colour when the window loses focus, as on the desktop it imitates.
        {QPalette::Highlight, c.highlight},
        {QPalette::HighlightedText, c.highlightedText},
        {QPalette::Link, c.link},
        {QPalette::LinkVisited, c.link},
    };
    // setColor without a group sets every colour group. The Disabled overrides must therefore
    // follow, or they would be overwritten.
    for (const auto &[role, colour] : roles)
        palette.setColor(role, colour);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, c.disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
    return palette;
}

// The saved property is valid only while a scheme is forced. Otherwise the live application
// palette is the desktop's.
QPalette ApplicationLook::desktopPalette() {
    if (QCoreApplication *app = QCoreApplication::instance()) {
        const QVariant saved = app->property(desktopPaletteProperty);
        if (saved.isValid())
            return saved.value<QPalette>();
    }
    return QGuiApplication::palette();
}

void ApplicationLook::force(ColorScheme scheme) {
    QApplication *const app = application();
    // Forcing the scheme already in force returns early, so the application palette is not set
    // again.
    if (!app || forced_ == scheme)
        return;
    // The desktop state is captured only when leaving the desktop look. A forced-to-forced switch
    // would otherwise save the house style and palette as the desktop's.
    if (!forced_) {
        desktopStyle_ = QApplication::style()->name();
        app->setProperty(desktopPaletteProperty, QVariant::fromValue(desktopPalette()));
    }
    // Recorded first: the palette change below reaches listeners that may ask again.
    forced_ = scheme;
    // Style names are compared case-insensitively, and the style is replaced only when it differs.
    // The palette is set afterwards, as the last step.
    if (QApplication::style()->name().compare(QLatin1StringView(forcedStyleName),
                                              Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QLatin1StringView(forcedStyleName));
    QApplication::setPalette(palette(scheme));
}

void ApplicationLook::followDesktop() {
    QApplication *const app = application();
    if (!app || !forced_)
        return;
    // The desktop palette is read before the property is cleared. Afterwards desktopPalette would
    // return the current application palette, which is still the house palette.
    const QPalette desktop = desktopPalette();
    // forced_ is cleared before the palette change, so listeners that ask see no forced scheme, as
    // in force.
    forced_.reset();
    app->setProperty(desktopPaletteProperty, QVariant());
    // The style saved by the first force is put back only if the current style differs from it.
    if (QApplication::style()->name().compare(desktopStyle_, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(desktopStyle_);
    QApplication::setPalette(desktop);
}

} // namespace kestrevale
