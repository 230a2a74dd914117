/*
 * Builds the header search frame on the shared input frame with its own tight padding, spacing and
 * symbol size. It paints its rounded background from the focus flag that the frame's user last
 * set.
 */
#include "design/AppHeaderSearchField.h"

#include "design/Accessibility.h"
#include "design/AppPalette.h"
#include "design/AppSymbolView.h"
#include "design/ContinuousShape.h"

#include <QPainter>

namespace kestrevale {

AppHeaderSearchField::AppHeaderSearchField(const QString &systemImage, QWidget *content,
                                           QWidget *accessory, QWidget *parent)
    : AppInputFrame(systemImage, content, accessory, {QMargins(10, 8, 10, 8), 8, 12.0}, parent) {
    // The hidden parts stay in the layout and only drop out of the accessibility tree; a null
    // accessory is skipped.
    setAccessibilityHidden(symbolView());
    if (accessory)
        setAccessibilityHidden(accessory);
}

void AppHeaderSearchField::paintEvent(QPaintEvent *) {
    // These are function-local statics, built once on the first paint. Each pair is resolved per
    // paint against the widget's current scheme, so a change of appearance needs only a repaint.
    static const DynamicColor focusedFill = AppPalette::dynamic(
        AppPalette::srgb(0.988, 0.992, 0.998, 0.96), AppPalette::srgb(0.5569, 0.6549, 1.0, 0.075));
    static const DynamicColor restingFill = AppPalette::dynamic(
        AppPalette::srgb(0.97, 0.975, 0.986, 0.86), AppPalette::srgb(1.0, 1.0, 1.0, 0.024));
    QPainter painter(this);
    const ColorScheme scheme = effectiveColorScheme(this);
    QColor border = AppPalette::accent();
    border.setAlphaF(0.2f);
    paintRoundedSurface(painter, QRectF(rect()), cornerRadius,
                        (isFocused() ? focusedFill : restingFill).resolve(scheme),
                        isFocused() ? border : QColor(Qt::transparent));
}

} // namespace kestrevale
