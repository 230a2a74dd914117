#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

class QWidget;

namespace kestrevale::testing {

// Lays out and shows `widget` (off screen) at `size`, then paints it and its children over an
// opaque `background`: sampled pixels are then exact composites, free of premultiplication
// rounding.
QImage renderWidget(QWidget &widget, const QSize &size, const QColor &background);

// Writes `image` as <build>/renders/<name>.png for a reviewer to look at.
void saveRender(const QImage &image, const QString &name);

// `top` composited over the opaque `bottom`.
QColor over(const QColor &top, const QColor &bottom);

// Each channel within `tolerance` (0...255) of the expected colour; alpha is ignored.
::testing::AssertionResult colorNear(const QColor &actual, const QColor &expected,
                                     int tolerance = 3);

// Whether some pixel of `area` is within `tolerance` of `color` (text and symbols: their stems
// carry the full colour, their edges a blend).
::testing::AssertionResult containsColor(const QImage &image, const QRect &area,
                                         const QColor &color, int tolerance = 16);

} // namespace kestrevale::testing
