#pragma once

#include "design/DynamicColor.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace kestrevale {

// A soft drop shadow: colour, blur radius and vertical offset (downwards), in points.
struct ShadowSpec {
    QColor color;
    qreal radius = 0.0;
    qreal y = 0.0;

    bool isVisible() const { return color.alpha() > 0; }
    // How far the shadow reaches beyond the shape it falls from, on each side.
    QMarginsF extent() const;
};

// The shadow of a continuous rounded rectangle of `size`, blurred whole, with room for the blur
// around it (the shadow's radius plus one point on each side), at `ratio` device pixels a point.
QImage shadowImage(const QSizeF &size, qreal cornerRadius, const ShadowSpec &spec, qreal ratio);

// Paints the blurred shadow of the continuous rounded rectangle `rect` (Gaussian with a standard
// deviation of half the radius, so the visible edge fades out about one radius away), offset down
// by the shadow's y. Blurred masks are cached, so repainting the same shape costs one image blit;
// a large shape's is the mask of a small one with its middle stretched, which is the same.
void paintShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, const ShadowSpec &spec);

// Makes and caches the mask `paintShadow` would draw for a shape of `size`, at `ratio` device
// pixels a point, without drawing it: blurring is what a shadow's first painting costs. Tells
// whether it had to be made.
bool prepareShadow(const QSizeF &size, qreal cornerRadius, const ShadowSpec &spec, qreal ratio);

// Draws the shadow of a rounded widget. A widget cannot paint outside its own rectangle, so the
// caster is a sibling stacked just under the target, kept at the target's geometry grown by the
// shadow's extent. The target keeps its exact size in its layout, as a shadow takes no room.
class AppShadowCaster : public QWidget {
    Q_OBJECT
public:
    struct Shape {
        ShadowSpec shadow;
        qreal cornerRadius = 0.0;
    };
    // Asked at each paint, in the scheme the target is drawn in; none casts nothing.
    using ShapeProvider = std::function<std::optional<Shape>(ColorScheme)>;

    // The caster lives with `target`: it follows its parent, geometry, visibility and stacking and
    // is deleted with it. `maxExtent` is the largest shadow the provider can ask for.
    AppShadowCaster(QWidget *target, ShapeProvider provider, const ShadowSpec &maxExtent);
    ~AppShadowCaster() override;

    // Re-reads the provider (after the target's state changed) and repaints.
    void refresh();
    // The shape the target casts in a state it may take later (a focus glow): its mask is made
    // when the caster paints without a shape, so the first frame in that state only draws it.
    void setComingShape(ShapeProvider coming) { coming_ = std::move(coming); }
    QWidget *target() const { return target_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<QWidget> target_;
    ShapeProvider provider_;
    ShapeProvider coming_;
    QMargins margins_;
};

} // namespace kestrevale
