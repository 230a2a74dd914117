/*
 * Builds the large input frame, paints its focused and resting looks, and ties a shadow caster to
 * the focus flag that the frame's user sets through setIsFocused. The caster's shape callback
 * reads isFocused each time it is asked. focusChanged asks it to refresh after every change of the
 * flag, so the glow is only offered while focused.
 */
#include "design/AppHeroField.h"

#include "design/AppPalette.h"
#include "design/AppShadow.h"
#include "design/ContinuousShape.h"
#include "design/SurfaceColors.h"

#include <QPainter>

namespace kestrevale {

namespace {

// Alpha is 0.18 in light and 0.16 in dark; the two numbers after the colour are passed to
// ShadowSpec as they stand.
ShadowSpec focusShadow(ColorScheme scheme) {
    QColor color = AppPalette::accent();
    color.setAlphaF(scheme == ColorScheme::dark ? 0.16f : 0.18f);
    return {color, 18.0, 8.0};
}

} // namespace

AppHeroField::AppHeroField(const QString &systemImage, QWidget *content, QWidget *accessory,
                           QWidget *parent)
    : AppInputFrame(systemImage, content, accessory, {QMargins(18, 16, 18, 16), 14, 15.0}, parent) {
    const auto glow = [](ColorScheme scheme) -> std::optional<AppShadowCaster::Shape> {
        return AppShadowCaster::Shape{focusShadow(scheme), cornerRadius};
    };
    // The callback returns no shape while unfocused; the light-scheme spec is the one handed over
    // at construction.
    shadow_ = new AppShadowCaster(
        this,
        [this, glow](ColorScheme scheme) { return isFocused() ? glow(scheme) : std::nullopt; },
        focusShadow(ColorScheme::light));
    // A field shown without the keyboard usually takes it soon (a palette or a prompt opening).
    shadow_->setComingShape(glow);
}

AppHeroField::~AppHeroField() = default;

// shadow_ is a QPointer, so it reads null once the caster has been deleted, and the refresh is
// then skipped.
void AppHeroField::focusChanged() {
    if (shadow_)
        shadow_->refresh();
}

void AppHeroField::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const ColorScheme scheme = effectiveColorScheme(this);
    const QColor subtle = SurfaceColors::subtleFill().resolve(scheme);
    if (isFocused()) {
        QColor border = AppPalette::accent();
        border.setAlphaF(0.42f);
        paintRoundedSurface(painter, QRectF(rect()), cornerRadius,
                            diagonalGradient(SurfaceColors::accentWash().resolve(scheme), subtle),
                            border);
    } else {
        paintRoundedSurface(painter, QRectF(rect()), cornerRadius, subtle,
                            AppPalette::hairline().resolve(scheme));
    }
}

} // namespace kestrevale
