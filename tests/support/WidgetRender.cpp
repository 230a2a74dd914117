/*
 * Helpers for pixel checks. renderWidget paints a widget into an image over an opaque colour, and
 * saveRender writes such an image out for a person to look at. over, colorNear and containsColor
 * compute the colours a test expects and compare them with the ones it samples.
 */
#include "support/WidgetRender.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QWidget>

namespace kestrevale::testing {

QImage renderWidget(QWidget &widget, const QSize &size, const QColor &background) {
    // Keeps the shown widget off the display while it is still laid out as a visible widget.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    widget.show();
    // Layout requests and pending geometry are delivered through the event loop.
    QApplication::processEvents();
    // A second pass delivers events that were posted while the first pass was being handled.
    QApplication::processEvents();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    // An empty region paints the whole widget. Without DrawWindowBackground, the window background
    // is drawn only if the widget fills it itself, so elsewhere the fill shows through.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void saveRender(const QImage &image, const QString &name) {
    // The directory comes from a build-time macro and is created when it is missing.
    const QString directory = QStringLiteral(KESTREVALE_RENDER_DIR);
    QDir().mkpath(directory);
    image.save(directory + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QColor over(const QColor &top, const QColor &bottom) {
    // The result is opaque whatever bottom's alpha is; for example, red at alpha 0.5 over white
    // gives (1, 0.5, 0.5).
    const double a = top.alphaF();
    auto blend = [a](double t, double b) { return t * a + b * (1.0 - a); };
    return QColor::fromRgbF(static_cast<float>(blend(top.redF(), bottom.redF())),
                            static_cast<float>(blend(top.greenF(), bottom.greenF())),
                            static_cast<float>(blend(top.blueF(), bottom.blueF())));
}

::testing::AssertionResult colorNear(const QColor &actual, const QColor &expected, int tolerance) {
    // Compared as 0 to 255 integers, channel by channel.
    const bool near = std::abs(actual.red() - expected.red()) <= tolerance &&
                      std::abs(actual.green() - expected.green()) <= tolerance &&
                      std::abs(actual.blue() - expected.blue()) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour " << actual.name().toStdString() << " is not within " << tolerance << " of "
           << expected.name().toStdString();
}

::testing::AssertionResult containsColor(const QImage &image, const QRect &area,
                                         const QColor &color, int tolerance) {
    // Starts above any possible distance, so the first pixel sampled always becomes the closest.
    int best = 1 << 30;
    QColor closest;
    const QRect bounded = area.intersected(image.rect());
    for (int y = bounded.top(); y <= bounded.bottom(); ++y) {
        for (int x = bounded.left(); x <= bounded.right(); ++x) {
            const QColor sample = image.pixelColor(x, y);
            // The distance is the largest single-channel difference, so the tolerance bounds every
            // channel, as in colorNear.
            const int distance = std::max({std::abs(sample.red() - color.red()),
                                           std::abs(sample.green() - color.green()),
                                           std::abs(sample.blue() - color.blue())});
            if (distance < best) {
                best = distance;
                closest = sample;
            }
        }
    }
    // An area that lies outside the image leaves no pixel to sample, so it always fails.
    if (best <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "closest colour to " << color.name().toStdString()
                                         << " is " << closest.name().toStdString();
}

} // namespace kestrevale::testing
