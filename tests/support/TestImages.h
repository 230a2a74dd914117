#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

namespace kestrevale {

// Small real images for tests of image handling.
struct TestImages {
    // A PNG of the given size filled with one colour.
    static QByteArray png(int width = 2, int height = 1, QColor colour = Qt::red);
    // "data:image/png;base64,..." of `png()`.
    static QString pngDataUrl(int width = 2, int height = 1);
};

} // namespace kestrevale
