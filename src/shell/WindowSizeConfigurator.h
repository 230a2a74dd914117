#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace kestrevale {

class WindowChromeController;

// Sizes and styles the main window: its minimum size and its chrome on every pass (the custom
// title band only while the workspace is shown); once per window, a first size and a centred
// place when the window is smaller than the minimum.
class WindowSizeConfigurator final {
public:
    static constexpr QSize minimumSize{1180, 760};
    static constexpr QSize firstShowSize{1440, 900};

    explicit WindowSizeConfigurator(WindowChromeController &chrome) : chrome_(chrome) {}

    // One configuration pass over `window`.
    void configure(QWidget &window, bool customTitlebarEnabled);

    // A window narrower or lower than the minimum gets the first-show size.
    static bool needsFirstShowSize(const QSize &size);
    // `size` centred in `available`.
    static QRect centred(const QSize &size, const QRect &available);

    QWidget *configuredWindow() const { return configuredWindow_; }

private:
    WindowChromeController &chrome_;
    QPointer<QWidget> configuredWindow_;
};

} // namespace kestrevale
