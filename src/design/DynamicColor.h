#pragma once

#include "design/ColorScheme.h"

#include <QColor>

namespace kestrevale {

// A colour with one variant per appearance. It is kept as the pair and resolved only where it is
// drawn, so a change of appearance needs a repaint, never a rebuild of the widget that uses it.
struct DynamicColor {
    QColor light;
    QColor dark;

    QColor resolve(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }
    QColor resolve(const QWidget *widget) const { return resolve(effectiveColorScheme(widget)); }

    // The same pair with each variant's alpha multiplied by `factor`.
    DynamicColor withOpacity(double factor) const;

    bool operator==(const DynamicColor &) const = default;
};

} // namespace kestrevale
