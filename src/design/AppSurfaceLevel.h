#pragma once

#include "design/AppShadow.h"
#include "design/DynamicColor.h"

namespace kestrevale {

// The five looks of a rounded panel; the level alone decides radius, fill, border and shadow.
enum class AppSurfaceLevel : quint8 { rail, panel, elevated, overlay, subtle };

struct AppSurfaceLook {
    qreal cornerRadius;
    // A solid fill has the same pair at both ends.
    DynamicColor fillStart;
    DynamicColor fillEnd;
    DynamicColor border;
    DynamicColor shadowColor;
    qreal shadowRadius;
    qreal shadowY;

    bool isGradient() const { return fillStart != fillEnd; }
    ShadowSpec shadow(ColorScheme scheme) const {
        return {shadowColor.resolve(scheme), shadowRadius, shadowY};
    }

    static const AppSurfaceLook &of(AppSurfaceLevel level);
};

} // namespace kestrevale
