#include "rendering/LockedTextDocument.h"

#include "rendering/MimeType.h"

#include <QBuffer>
#include <QImageReader>

namespace kestrevale {

LockedTextDocument::LockedTextDocument(QObject *parent) : QTextDocument(parent) {
    // Without a provider of its own the document would fall back to the application-wide
    // default provider, which anybody may install.
    setResourceProvider([](const QUrl &) { return QVariant(); });
}

QVariant LockedTextDocument::loadResource(int type, const QUrl &name) {
    if (type != QTextDocument::ImageResource)
        return {};
    if (auto image = decodeDataImage(name))
        return *image;
    return {};
}

std::optional<QImage> LockedTextDocument::decodeDataImage(const QUrl &url) {
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = path.indexOf(',');
    if (comma < 0)
        return std::nullopt;

    const QList<QByteArray> header = QByteArray::fromPercentEncoding(path.left(comma)).split(';');
    const QString mimeType = QString::fromLatin1(header.first().trimmed()).toLower();
    if (!MimeType::isImage(mimeType))
        return std::nullopt;
    bool base64 = false;
    for (qsizetype index = 1; index < header.size(); ++index) {
        if (header.at(index).trimmed().compare("base64", Qt::CaseInsensitive) == 0)
            base64 = true;
    }

    const QByteArray encoded = QByteArray::fromPercentEncoding(path.mid(comma + 1));
    // Reject by the encoded size first so an oversized payload is never decoded.
    const qsizetype bound = base64 ? encoded.size() / 4 * 3 : encoded.size();
    if (bound > maximumImageBytes + 3)
        return std::nullopt;
    const QByteArray bytes = base64 ? QByteArray::fromBase64(encoded) : encoded;
    if (bytes.isEmpty() || bytes.size() > maximumImageBytes)
        return std::nullopt;

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Vector formats may refer to further files; only self-contained raster images are drawn.
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || format.startsWith("svg"))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace kestrevale
