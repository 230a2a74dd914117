#pragma once

#include "design/DynamicColor.h"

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

// Paints the blurred shadow of the continuous rounded rectangle `rect` (Gaussian with a standard
// deviation of half the radius, so the visible edge fades out about one radius away). Blurred
// masks are cached, so repainting the same shape costs one image blit.
void paintShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, const ShadowSpec &spec);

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
    QWidget *target() const { return target_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<QWidget> target_;
    ShapeProvider provider_;
    QMargins margins_;
};

} // namespace kestrevale
