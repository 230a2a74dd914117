/*
 * Encodes a one-colour image as PNG bytes in memory, then wraps those bytes in a base64 data URL.
 */
#include "TestImages.h"

#include <QBuffer>
#include <QImage>

namespace kestrevale {

QByteArray TestImages::png(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Uses png's default colour, red.
QString TestImages::pngDataUrl(int width, int height) {
    return QStringLiteral("data:image/png;base64,") +
           QString::fromLatin1(png(width, height).toBase64());
}

} // namespace kestrevale
