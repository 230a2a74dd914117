#include "support/WidgetRender.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QWidget>

namespace kestrevale::testing {

QImage renderWidget(QWidget &widget, const QSize &size, const QColor &background) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    widget.show();
    // Layout requests and pending geometry are delivered through the event loop.
    QApplication::processEvents();
    QApplication::processEvents();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void saveRender(const QImage &image, const QString &name) {
    const QString directory = QStringLiteral(KESTREVALE_RENDER_DIR);
    QDir().mkpath(directory);
    image.save(directory + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QColor over(const QColor &top, const QColor &bottom) {
    const double a = top.alphaF();
    auto blend = [a](double t, double b) { return t * a + b * (1.0 - a); };
    return QColor::fromRgbF(static_cast<float>(blend(top.redF(), bottom.redF())),
                            static_cast<float>(blend(top.greenF(), bottom.greenF())),
                            static_cast<float>(blend(top.blueF(), bottom.blueF())));
}

::testing::AssertionResult colorNear(const QColor &actual, const QColor &expected, int tolerance) {
    const bool near = std::abs(actual.red() - expected.red()) <= tolerance &&
                      std::abs(actual.green() - expected.green()) <= tolerance &&
                      std::abs(actual.blue() - expected.blue()) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour " << actual.name().toStdString() << " is not within " << tolerance << " of "
           << expected.name().toStdString();
}

} // namespace kestrevale::testing
