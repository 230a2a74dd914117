/*
 * Applies the minimum size and the chrome on every configure() call. On the first call for a given
 * window it raises the window if it is visible, and if the window was smaller than the minimum,
 * resizes it to the first-show size and centres it on its screen.
 */
#include "shell/WindowSizeConfigurator.h"

#include "design/WindowChromeController.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrevale {

bool WindowSizeConfigurator::needsFirstShowSize(const QSize &size) {
    return size.width() < minimumSize.width() || size.height() < minimumSize.height();
}

QRect WindowSizeConfigurator::centred(const QSize &size, const QRect &available) {
    QRect placed({}, size);
    // A 1440x900 size in a 1920x1080 area at the origin gets its top-left at (240, 90).
    placed.moveCenter(available.center());
    return placed;
}

void WindowSizeConfigurator::configure(QWidget &window, bool customTitlebarEnabled) {
    // Read before the minimum applies: Qt grows a smaller window to its minimum at once.
    const QSize size = window.size();
    window.setMinimumSize(minimumSize);
    chrome_.attach(&window);
    chrome_.setCustomTitlebarEnabled(customTitlebarEnabled);
    if (configuredWindow_ == &window)
        return;
    configuredWindow_ = &window;
    if (window.isVisible()) {
        window.raise();
        window.activateWindow();
    }
    if (!needsFirstShowSize(size))
        return;
    window.resize(firstShowSize);
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen)
        window.move(centred(firstShowSize, screen->availableGeometry()).topLeft());
}

} // namespace kestrevale
