#pragma once

#include <QBrush>
#include <QPainterPath>

class QPainter;

namespace kestrevale {

// A rounded rectangle whose corners blend into the edges with continuous curvature (the
// "squircle" corner of the design) rather than circular arcs. A radius too large for the rectangle
// falls back to circular corners of at most half the shorter side.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);

// The rectangle with fully rounded ends.
QPainterPath capsule(const QRectF &rect);

// Fills the rounded shape of `rect` and strokes its 1-point border inside the shape, so the
// border never enlarges what it frames. A border whose alpha is zero is skipped. A surface that
// lands on whole device pixels is rasterized once per size, shape and colours and blitted after.
void paintRoundedSurface(QPainter &painter, const QRectF &rect, qreal radius, const QBrush &fill,
                         const QColor &border);

// How many times a surface's path has been rasterized since the start, cached or not.
qint64 roundedSurfacesRasterized();

// A brush running from `start` at the top-leading corner to `end` at the bottom-trailing corner
// of whatever shape it fills, in that shape's unit space.
QBrush diagonalGradient(const QColor &start, const QColor &end);

} // namespace kestrevale
