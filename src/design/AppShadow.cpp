/*
 * Makes soft drop shadows of continuous rounded rectangles. The shape is drawn into a
 * premultiplied image with room around it, blurred by three horizontal and vertical box-blur
 * passes that approximate a Gaussian of half the shadow's radius, and kept in QPixmapCache under a
 * key of every input that changes the mask. paintShadow draws that mask, and for large shapes
 * stretches the middle of a small one; prepareShadow only fills the cache. AppShadowCaster is a
 * sibling widget that tracks its target through an event filter, stays stacked just under it and
 * paints whatever shape its provider returns for the target's scheme.
 */
#include "design/AppShadow.h"

#include "design/Accessibility.h"
#include "design/ContinuousShape.h"

#include <QEvent>
#include <QPainter>
#include <QPixmapCache>
#include <qdrawutil.h>

#include <cmath>
#include <vector>

namespace kestrevale {

namespace {

// Three successive box blurs approximate a Gaussian of standard deviation `sigma`; these are the
// box widths of that approximation.
std::array<int, 3> boxWidths(double sigma) {
    // This is the ideal box width for three passes, sqrt(12σ²/3 + 1). For σ 4 it is about 8.06,
    // which floors to 8 and drops to the odd 7, so upper is 9. m rounds (192 - 147 - 84 - 9) / -32
    // = 1.5 up to 2, which gives the widths 7, 7 and 9.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // An odd width has a centre pixel, so each box has an integer half-width.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) /
                                (-4.0 * lower - 4.0));
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i)
        widths[static_cast<size_t>(i)] = i < m ? lower : upper;
    return widths;
}

// One box blur of half-width `r` along rows (horizontal) or columns, on premultiplied ARGB.
void boxBlur(QImage &image, int r, bool horizontal) {
    if (r <= 0)
        return;
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // The blur reads from a copy of the line, because writing in place would feed blurred values
    // back into the running sum.
    std::vector<QRgb> line(static_cast<size_t>(length));
    const int window = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = pixel(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            // Pixels beyond the image count as transparent while the divisor stays the full
            // window, so the blur fades out toward the edges; the margin gives it room to do so.
            if (i < 0 || i >= length)
                return;
            const QRgb value = line[static_cast<size_t>(i)];
            sum[0] += sign * qAlpha(value);
            sum[1] += sign * qRed(value);
            sum[2] += sign * qGreen(value);
            sum[3] += sign * qBlue(value);
        };
        // The sum is primed with [-r, r-1]. Each step then adds the leading pixel, writes the
        // average and drops the trailing one, so a line costs linear time whatever r is.
        for (int i = -r; i < r; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + r, 1);
            // Adding half the window rounds to the nearest value. Averaging premultiplied channels
            // keeps each colour at or below its alpha.
            pixel(i) = qRgba((sum[1] + window / 2) / window, (sum[2] + window / 2) / window,
                             (sum[3] + window / 2) / window, (sum[0] + window / 2) / window);
            add(i - r, -1);
        }
    }
}

QImage blurredShape(const QSizeF &size, qreal cornerRadius, const QColor &color, qreal sigma,
                    int margin, qreal ratio) {
    // The image covers the shape plus the margin on each side, in device pixels.
    const QSize pixels(
        (QSizeF(size.width() + 2 * margin, size.height() + 2 * margin) * ratio).toSize());
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // The shape is drawn in points, while the blur at 445 works in pixels, which is why sigma
        // is multiplied by the ratio there.
        painter.scale(ratio, ratio);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(
            continuousRoundedRect(QRectF(QPointF(margin, margin), size), cornerRadius));
    }
    for (const int width : boxWidths(sigma * ratio)) {
        boxBlur(image, (width - 1) / 2, true);
        boxBlur(image, (width - 1) / 2, false);
    }
    // This makes the image draw at its size in points.
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

QMarginsF ShadowSpec::extent() const {
    if (!isVisible())
        return {};
    // The shadow reaches the blur margin, ceil(radius) + 1, on every side, and the offset moves
    // that reach from one end to the other. Radius 8 and y 4 give 9 at the sides, 5 at the top and
    // 13 at the bottom.
    const qreal reach = std::ceil(radius) + 1.0;
    return {reach, std::max(0.0, reach - y), reach, reach + std::max(0.0, y)};
}

QImage shadowImage(const QSizeF &size, qreal cornerRadius, const ShadowSpec &spec, qreal ratio) {
    const int margin = static_cast<int>(std::ceil(spec.radius)) + 1;
    return blurredShape(size, cornerRadius, spec.color, spec.radius / 2.0, margin, ratio);
}

namespace {

// The blurred mask a shadow is drawn from, and how it is laid over the shape.
struct ShadowMask {
    QPixmap pixmap;
    int margin = 0;
    // The mask is of a small shape whose middle is stretched over the shape's, this far in.
    bool sliced = false;
    // border is how far in from the mask's edge the stretched middle begins.
    int border = 0;
    QSizeF shape;
};

ShadowMask shadowMask(const QRectF &rect, qreal cornerRadius, const ShadowSpec &spec, qreal ratio,
                      bool *made = nullptr) {
    ShadowMask mask;
    mask.margin = static_cast<int>(std::ceil(spec.radius)) + 1;
    // Away from the corners a blurred edge is the same all along it, so a large shape's shadow is
    // the blur of a small one with its middle stretched: blurring the whole shape would hold the
    // event loop for several frames the first time a large panel shows.
    int reach = 0;
    // reach is how many pixels the three passes spread a single edge.
    for (const int width : boxWidths(spec.radius / 2.0 * ratio))
        reach += (width - 1) / 2;
    // From the shape's edge inwards: the corner (a continuous corner reaches further than its
    // radius) and the blur that spreads from it.
    const int slice = static_cast<int>(std::ceil(2.0 * cornerRadius + reach / ratio)) + 1;
    const QRectF outer = rect.adjusted(-mask.margin, -mask.margin, mask.margin, mask.margin);
    // Slicing needs whole-pixel rects, because qDrawBorderPixmap works on integer rects. It is
    // done only when the shape is longer than the small one in at least one direction.
    mask.sliced = ratio == 1.0 && outer.toRect() == outer &&
                  (rect.width() > 2 * slice + 2 || rect.height() > 2 * slice + 2);
    mask.border = mask.margin + slice;
    // With a slice of 37 the small shape is at most 76 by 76, and it never exceeds the real size.
    mask.shape = mask.sliced ? QSizeF(std::min<qreal>(rect.width(), 2 * slice + 2),
                                      std::min<qreal>(rect.height(), 2 * slice + 2))
                             : rect.size();
    // Position is not part of the key, so equal shapes anywhere share one mask. The colour is
    // written as hex ARGB.
    const QString key = QStringLiteral("kestrevale-shadow:%1x%2:%3:%4:%5:%6")
                            .arg(mask.shape.width())
                            .arg(mask.shape.height())
                            .arg(cornerRadius)
                            .arg(spec.color.rgba(), 0, 16)
                            .arg(spec.radius)
                            .arg(ratio);
    // The cache may evict a mask; it is then blurred again.
    const bool found = QPixmapCache::find(key, &mask.pixmap);
    if (!found) {
        mask.pixmap = QPixmap::fromImage(shadowImage(mask.shape, cornerRadius, spec, ratio));
        QPixmapCache::insert(key, mask.pixmap);
    }
    if (made)
        *made = !found;
    return mask;
}

} // namespace

void paintShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius,
                 const ShadowSpec &spec) {
    if (!spec.isVisible() || rect.isEmpty())
        return;
    // A painter without a device falls back to a ratio of 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const ShadowMask mask = shadowMask(rect, cornerRadius, spec, ratio);
    // The mask starts one margin out from the shape and is moved down by y.
    const QPointF origin = rect.topLeft() + QPointF(-mask.margin, -mask.margin + spec.y);
    if (!mask.sliced) {
        painter.drawPixmap(origin, mask.pixmap);
        return;
    }
    // The middle column and row of the small shadow, stretched over the large one's.
    const QRectF outer = rect.adjusted(-mask.margin, -mask.margin, mask.margin, mask.margin);
    // Only an axis that was shrunk is stretched. On the other axis the margins are 0 and the mask
    // already has the outer size.
    const int horizontal = mask.shape.width() < rect.width() ? mask.border : 0;
    const int vertical = mask.shape.height() < rect.height() ? mask.border : 0;
    const QMargins margins(horizontal, vertical, horizontal, vertical);
    // Corners are drawn unscaled, and the edges and middle are stretched to the outer size.
    qDrawBorderPixmap(&painter, QRectF(origin, outer.size()).toRect(), margins, mask.pixmap,
                      mask.pixmap.rect(), margins, QTileRules(Qt::StretchTile));
}

bool prepareShadow(const QSizeF &size, qreal cornerRadius, const ShadowSpec &spec, qreal ratio) {
    bool made = false;
    // An invisible shadow or an empty size makes nothing and reports false.
    if (spec.isVisible() && !size.isEmpty())
        shadowMask(QRectF(QPointF(0, 0), size), cornerRadius, spec, ratio, &made);
    return made;
}

AppShadowCaster::AppShadowCaster(QWidget *target, ShapeProvider provider,
                                 const ShadowSpec &maxExtent)
    : QWidget(target->parentWidget()), target_(target), provider_(std::move(provider)) {
    const QMarginsF extent = maxExtent.extent();
    // Widget geometry is whole pixels, so the extent is rounded up.
    margins_ = QMargins(qCeil(extent.left()), qCeil(extent.top()), qCeil(extent.right()),
                        qCeil(extent.bottom()));
    // Clicks on the shadow go to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibilityHidden(this);
    target->installEventFilter(this);
    connect(target, &QObject::destroyed, this, [this] { delete this; });
    follow();
}

AppShadowCaster::~AppShadowCaster() {
    // target_ is a QPointer, so it is null once the target is destroyed and there is no filter
    // left to remove.
    if (target_)
        target_->removeEventFilter(this);
}

// The repaint asks the provider again.
void AppShadowCaster::refresh() {
    update();
}

bool AppShadowCaster::eventFilter(QObject *watched, QEvent *event) {
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::ParentChange:
            // Moving to the target's new parent keeps the two siblings.
            setParent(target_->parentWidget());
            follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    // Events are only observed and always passed on.
    return QWidget::eventFilter(watched, event);
}

void AppShadowCaster::follow() {
    // A top-level target has no sibling to sit under, so the caster hides.
    if (!target_ || !parentWidget() || target_->isWindow()) {
        hide();
        return;
    }
    // In the parent's coordinates, this is the target's rect grown by the largest shadow's extent.
    setGeometry(target_->geometry().marginsAdded(margins_));
    if (target_->isVisibleTo(parentWidget())) {
        show();
        // Restacked after each show, so the caster lies directly beneath the target.
        stackUnder(target_);
    } else {
        hide();
    }
}

void AppShadowCaster::paintEvent(QPaintEvent *) {
    if (!target_ || !provider_)
        return;
    // The scheme is read from the target, whose colours the shadow matches.
    const ColorScheme scheme = effectiveColorScheme(target_);
    const auto shape = provider_(scheme);
    if (!shape) {
        // Nothing to cast now; what the target casts in its coming state is made ready.
        if (const auto coming = coming_ ? coming_(scheme) : std::nullopt)
            prepareShadow(target_->size(), coming->cornerRadius, coming->shadow,
                          devicePixelRatioF());
        return;
    }
    QPainter painter(this);
    // In the caster's own coordinates the target starts at the margins.
    const QRectF targetRect(QPointF(margins_.left(), margins_.top()), QSizeF(target_->size()));
    paintShadow(painter, targetRect, shape->cornerRadius, shape->shadow);
}

} // namespace kestrevale
