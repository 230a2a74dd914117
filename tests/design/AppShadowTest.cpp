/*
 * Checks that paintShadow, which draws a shadow around a rectangle through a painter, gives the
 * same pixels as shadowImage, the blurred image of the whole shape. Four shapes of different
 * proportions and corner radii are checked. Each painted result is compared with the whole image
 * shifted down by the spec's y offset, allowing one level of difference per channel.
 */
#include "design/AppShadow.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kestrevale {
namespace app_shadow_test {

// The largest difference of any channel between two images of the same size.
int largestChannelDifference(const QImage &a, const QImage &b) {
    // Both images are read as 32-bit QRgb scanlines and compared raw, premultiplied values
    // included; the caller gives images of equal size and format.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qAlpha(lineA[x]) - qAlpha(lineB[x])),
                                std::abs(qRed(lineA[x]) - qRed(lineB[x])),
                                std::abs(qGreen(lineA[x]) - qGreen(lineB[x])),
                                std::abs(qBlue(lineA[x]) - qBlue(lineB[x]))});
        }
    }
    return largest;
}

// A large panel's shadow is painted from a small one's with its middle stretched: it must look
// as the whole shape blurred does, whatever the shape's proportions.
TEST(AppShadow, ALargeShapesShadowIsTheWholeShapeBlurred) {
    struct ShadowCase {
        QSizeF size;
        qreal cornerRadius;
        ShadowSpec spec;
    };
    // Wide, long and flat, tall and narrow, and square with sharp corners and an opaque colour;
    // the last spec field is read as the vertical offset `y`.
    const ShadowCase cases[] = {
        {{640, 420}, 16, {QColor(0, 0, 0, 90), 30, 12}},
        {{900, 60}, 12, {QColor(0, 0, 0, 60), 18, 6}},
        {{48, 500}, 24, {QColor(20, 30, 40, 120), 10, 2}},
        {{300, 300}, 0, {QColor(0, 0, 0, 255), 24, 0}},
    };
    for (const ShadowCase &shadow : cases) {
        const QImage whole = shadowImage(shadow.size, shadow.cornerRadius, shadow.spec, 1.0);
        // The whole image is wider than the shape by the same margin on each side; a 640-wide
        // shape in a 700-wide image gives (700 - 640) / 2 = 30.
        const int margin = (whole.width() - int(shadow.size.width())) / 2;
        // Taller by `y`, so the shadow moved down by its offset still fits.
        QImage painted(whole.size() + QSize(0, int(shadow.spec.y)),
                       QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            // The shape goes at the margin so its shadow lines up with the whole image's.
            paintShadow(painter, QRectF(QPointF(margin, margin), shadow.size),
                        shadow.cornerRadius, shadow.spec);
        }
        QImage expected(painted.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            // The expectation is the whole image moved down by the offset.
            painter.drawImage(QPointF(0, shadow.spec.y), whole);
        }
        // A tolerance of one level allows for rounding between the two ways of drawing.
        EXPECT_LE(largestChannelDifference(painted, expected), 1)
            << shadow.size.width() << "x" << shadow.size.height();
    }
}

} // namespace app_shadow_test
} // namespace kestrevale
