#pragma once

#include "design/AppButtonLabel.h"
#include "design/DynamicColor.h"

namespace kestrevale {

enum class AppChromeButtonTone : quint8 { standard, accent };

// The small borderless button of the workspace toolbars: just its label at rest, a faint rounded
// background while pressed, never smaller than 28 by 28 points.
struct AppChromeButtonStyle {
    AppChromeButtonTone tone = AppChromeButtonTone::standard;

    static constexpr qreal minimumSide = 28.0;
    static constexpr qreal cornerRadius = 8.0;

    static QFont font();
    QSizeF size(const AppButtonLabel &label) const;

    DynamicColor foreground(bool pressed) const;
    DynamicColor pressedBackground() const;

    void paint(QPainter &painter, const QRectF &bounds, const AppButtonConfiguration &configuration,
               ColorScheme scheme) const;

    bool operator==(const AppChromeButtonStyle &) const = default;
};

} // namespace kestrevale
