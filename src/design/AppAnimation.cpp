#include "design/AppAnimation.h"

#include <QPointF>
#include <QVariantAnimation>

namespace kestrevale {

namespace {

// The standard CSS/Core Animation ease-out: cubic Bézier (0, 0) (0.58, 1) (1, 1). Qt's OutQuad and
// OutCubic are steeper, so the curve is spelt out.
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

const AppAnimation &AppAnimation::quick() {
    static const AppAnimation animation{easeOut(), std::chrono::milliseconds(140)};
    return animation;
}

const AppAnimation &AppAnimation::standard() {
    static const AppAnimation animation{easeOut(), std::chrono::milliseconds(200)};
    return animation;
}

void AppAnimation::configure(QVariantAnimation &animation) const {
    animation.setEasingCurve(curve);
    animation.setDuration(static_cast<int>(duration.count()));
}

} // namespace kestrevale
