#include "design/ContinuousShape.h"

#include <QCache>
#include <QCoreApplication>
#include <QHashFunctions>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QThread>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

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

namespace {

std::atomic<qint64> rasterizedSurfaces{0};

void rasterizeRoundedSurface(QPainter &painter, const QRectF &rect, qreal radius,
                             const QBrush &fill, const QColor &border) {
    ++rasterizedSurfaces;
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

// What makes one surface's pixels: its size in device pixels, its shape, its colours.
struct SurfaceKey {
    QSize pixels;
    qreal ratio = 1.0;
    qreal radius = 0.0;
    QRgba64 border;
    QRgba64 fillStart;
    QRgba64 fillEnd;
    bool gradient = false;

    bool operator==(const SurfaceKey &) const = default;
};

size_t qHash(const SurfaceKey &key, size_t seed = 0) {
    return qHashMulti(seed, key.pixels.width(), key.pixels.height(), key.ratio, key.radius,
                      quint64(key.border), quint64(key.fillStart), quint64(key.fillEnd),
                      key.gradient);
}

// Solid fills and the diagonal gradient are what surfaces use; anything else is painted as is.
std::optional<std::pair<QColor, QColor>> fillColours(const QBrush &fill) {
    if (fill.style() == Qt::SolidPattern && fill.transform().isIdentity())
        return std::pair{fill.color(), fill.color()};
    if (fill.style() != Qt::LinearGradientPattern || !fill.transform().isIdentity())
        return std::nullopt;
    const auto *gradient = static_cast<const QLinearGradient *>(fill.gradient());
    const QGradientStops stops = gradient->stops();
    if (gradient->coordinateMode() != QGradient::ObjectMode ||
        gradient->spread() != QGradient::PadSpread || gradient->start() != QPointF(0, 0) ||
        gradient->finalStop() != QPointF(1, 1) || stops.size() != 2 || stops[0].first != 0.0 ||
        stops[1].first != 1.0)
        return std::nullopt;
    return std::pair{stops[0].second, stops[1].second};
}

// The surfaces painted so far, each as its finished pixels. A panel, a row's card or a field is
// painted again with every repaint of what lies under or over it; its path is rasterized (and
// its gradient evaluated) once, and later paints are one image blit.
QCache<SurfaceKey, QImage> &surfaceImages() {
    // Costs in kilobytes: room for a few window-sized cards and many small ones.
    static QCache<SurfaceKey, QImage> images(24 * 1024);
    return images;
}

} // namespace

qint64 roundedSurfacesRasterized() {
    return rasterizedSurfaces;
}

void paintRoundedSurface(QPainter &painter, const QRectF &rect, qreal radius, const QBrush &fill,
                         const QColor &border) {
    // Kept only where the blit lands on whole device pixels exactly as the shape would, and on
    // the thread the cache belongs to.
    const QTransform &transform = painter.deviceTransform();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF device = transform.mapRect(rect);
    const auto whole = [](qreal value) { return std::abs(value - std::round(value)) < 1e-6; };
    const std::optional<std::pair<QColor, QColor>> colours = fillColours(fill);
    const bool cacheable =
        colours && !rect.isEmpty() && transform.type() <= QTransform::TxScale &&
        std::abs(transform.m11() - ratio) < 1e-6 && std::abs(transform.m22() - ratio) < 1e-6 &&
        whole(device.left()) && whole(device.top()) && whole(device.width()) &&
        whole(device.height()) && painter.opacity() == 1.0 &&
        painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
        QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
    if (!cacheable) {
        rasterizeRoundedSurface(painter, rect, radius, fill, border);
        return;
    }
    const SurfaceKey key{device.size().toSize(),
                         ratio,
                         radius,
                         border.rgba64(),
                         colours->first.rgba64(),
                         colours->second.rgba64(),
                         fill.style() != Qt::SolidPattern};
    QCache<SurfaceKey, QImage> &images = surfaceImages();
    const QImage *image = images.object(key);
    if (!image) {
        auto made = std::make_unique<QImage>(key.pixels, QImage::Format_ARGB32_Premultiplied);
        made->setDevicePixelRatio(ratio);
        made->fill(Qt::transparent);
        {
            QPainter surface(made.get());
            rasterizeRoundedSurface(surface, QRectF(QPointF(0, 0), rect.size()), radius, fill,
                                    border);
        }
        const qsizetype kilobytes = std::max<qsizetype>(1, made->sizeInBytes() / 1024);
        image = made.get();
        if (!images.insert(key, made.release(), kilobytes))
            image = nullptr;
    }
    if (!image) {
        // Larger than the whole cache: painted as it is each time.
        rasterizeRoundedSurface(painter, rect, radius, fill, border);
        return;
    }
    painter.drawImage(rect.topLeft(), *image);
}

QBrush diagonalGradient(const QColor &start, const QColor &end) {
    QLinearGradient gradient(0.0, 0.0, 1.0, 1.0);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, start);
    gradient.setColorAt(1.0, end);
    return QBrush(gradient);
}

} // namespace kestrevale
