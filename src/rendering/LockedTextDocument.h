#pragma once

#include <QImage>
#include <QTextDocument>

#include <optional>

namespace kestrevale {

// A text document that never reaches the file system or the network on behalf of the content it
// holds. Mail is written by strangers: images, style sheets, backgrounds and CSS urls would
// otherwise be fetched from wherever the sender points them. The only resource it serves is an
// image carried inside the content itself as a "data:image/..." URL of at most
// `maximumImageBytes`; everything else resolves to nothing.
class LockedTextDocument : public QTextDocument {
public:
    static constexpr qsizetype maximumImageBytes = 10'485'760;

    explicit LockedTextDocument(QObject *parent = nullptr);

    // The image of a "data:image/<subtype>[;base64],..." URL, or nothing when the URL is of
    // another kind, too large, or does not decode as a raster image.
    static std::optional<QImage> decodeDataImage(const QUrl &url);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

} // namespace kestrevale
