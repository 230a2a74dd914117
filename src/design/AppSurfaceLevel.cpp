#include "design/AppSurfaceLevel.h"

#include "design/AppPalette.h"
#include "design/SurfaceColors.h"

#include <array>

namespace kestrevale {

namespace {

QColor rgb(double r, double g, double b, double a = 1.0) {
    return AppPalette::srgb(r, g, b, a);
}

DynamicColor pair(const QColor &light, const QColor &dark) {
    return AppPalette::dynamic(light, dark);
}

const DynamicColor clear{QColor(0, 0, 0, 0), QColor(0, 0, 0, 0)};

// `top` laid on the opaque `ground`: an opaque colour.
QColor laidOn(const QColor &top, const QColor &ground) {
    const float alpha = top.alphaF();
    return QColor::fromRgbF(top.redF() * alpha + ground.redF() * (1 - alpha),
                            top.greenF() * alpha + ground.greenF() * (1 - alpha),
                            top.blueF() * alpha + ground.blueF() * (1 - alpha));
}

std::array<AppSurfaceLook, 5> makeLooks() {
    const DynamicColor softShadow = pair(rgb(0.45, 0.5, 0.61, 0.16), rgb(0, 0, 0, 0.16));
    const DynamicColor panelSheen =
        pair(rgb(1.0, 0.998, 0.996, 0.72), rgb(0.129, 0.141, 0.176, 0.94));
    // The overlay card is opaque: nothing under a palette, a prompt or a toast shows through
    // its rows, in either appearance. Its colour is the design's translucent card fill laid once
    // on the window's ground, the colour menus and tooltips take too.
    const DynamicColor overlayFill =
        pair(laidOn(rgb(0.985, 0.988, 0.996, 0.94), AppPalette::workbench().light),
             laidOn(rgb(0.104, 0.117, 0.149, 0.96), AppPalette::workbench().dark));
    return {{
        // rail
        {26, pair(rgb(0.991, 0.993, 0.998, 0.78), rgb(0.085, 0.095, 0.12)),
         pair(rgb(0.955, 0.963, 0.98, 0.88), rgb(0.07, 0.08, 0.105)), AppPalette::hairline(), clear,
         0, 0},
        // panel
        {24, panelSheen, pair(rgb(0.946, 0.952, 0.97), rgb(0.1, 0.109, 0.137)),
         AppPalette::hairline(), softShadow, 14, 6},
        // elevated
        {20, pair(rgb(1.0, 0.998, 0.997, 0.86), rgb(0.156, 0.17, 0.207, 0.98)), panelSheen,
         AppPalette::hairline(), softShadow, 14, 6},
        // overlay
        {24, overlayFill, overlayFill, SurfaceColors::strongHairline(),
         pair(rgb(0.43, 0.49, 0.6, 0.22), rgb(0, 0, 0, 0.26)), 26, 12},
        // subtle
        {20, SurfaceColors::subtleFill(), SurfaceColors::subtleFill(), AppPalette::hairline(),
         clear, 0, 0},
    }};
}

} // namespace

const AppSurfaceLook &AppSurfaceLook::of(AppSurfaceLevel level) {
    static const std::array<AppSurfaceLook, 5> looks = makeLooks();
    return looks[static_cast<size_t>(level)];
}

} // namespace kestrevale
