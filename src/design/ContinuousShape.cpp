#include "design/ContinuousShape.h"

#include <QLinearGradient>
#include <QPainter>

#include <array>

namespace kestrevale {

namespace {

// How far along each edge a continuous corner reaches, in multiples of its nominal radius.
constexpr qreal cornerReach = 1.52866483;

struct CornerPoint {
    qreal along; // back along the incoming edge
    qreal down;  // forward along the outgoing edge
};

// Three cubic segments per corner, from the incoming edge to the outgoing edge.
constexpr std::array<CornerPoint, 9> cornerCurve{{
    {1.08849323, 0.0},
    {0.86840689, 0.0},
    {0.63149399, 0.07491100},
    {0.37282392, 0.16905899},
    {0.16905899, 0.37282392},
    {0.07491100, 0.63149399},
    {0.0, 0.86840689},
    {0.0, 1.08849323},
    {0.0, cornerReach},
}};

void addCorner(QPainterPath &path, QPointF corner, QPointF back, QPointF forward, qreal radius) {
    auto point = [&](const CornerPoint &p) {
        return corner + back * (p.along * radius) + forward * (p.down * radius);
    };
    for (size_t i = 0; i < cornerCurve.size(); i += 3)
        path.cubicTo(point(cornerCurve[i]), point(cornerCurve[i + 1]), point(cornerCurve[i + 2]));
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius) {
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal halfSide = std::min(rect.width(), rect.height()) / 2.0;
    radius = std::max<qreal>(0.0, radius);
    if (radius * cornerReach > halfSide) {
        const qreal circular = std::min(radius, halfSide);
        path.addRoundedRect(rect, circular, circular);
        return path;
    }
    if (radius == 0.0) {
        path.addRect(rect);
        return path;
    }
    const qreal reach = radius * cornerReach;
    path.moveTo(rect.left() + reach, rect.top());
    path.lineTo(rect.right() - reach, rect.top());
    addCorner(path, rect.topRight(), {-1, 0}, {0, 1}, radius);
    path.lineTo(rect.right(), rect.bottom() - reach);
    addCorner(path, rect.bottomRight(), {0, -1}, {-1, 0}, radius);
    path.lineTo(rect.left() + reach, rect.bottom());
    addCorner(path, rect.bottomLeft(), {1, 0}, {0, -1}, radius);
    path.lineTo(rect.left(), rect.top() + reach);
    addCorner(path, rect.topLeft(), {0, 1}, {1, 0}, radius);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF &rect) {
    return continuousRoundedRect(rect, std::min(rect.width(), rect.height()) / 2.0);
}

void paintRoundedSurface(QPainter &painter, const QRectF &rect, qreal radius, const QBrush &fill,
                         const QColor &border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(continuousRoundedRect(rect, radius));
    if (border.alpha() > 0) {
        QPen pen(border, 1.0);
        pen.setMiterLimit(10.0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5),
                                               std::max<qreal>(0.0, radius - 0.5)));
    }
    painter.restore();
}

QBrush diagonalGradient(const QColor &start, const QColor &end) {
    QLinearGradient gradient(0.0, 0.0, 1.0, 1.0);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, start);
    gradient.setColorAt(1.0, end);
    return QBrush(gradient);
}

} // namespace kestrevale
