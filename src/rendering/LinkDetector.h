#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace kestrevale {

struct DetectedLink {
    // UTF-16 range of the link in the text searched.
    qsizetype start = 0;
    qsizetype length = 0;
    QUrl url;

    bool operator==(const DetectedLink &) const = default;
};

// Finds links in plain text: "http://" and "https://" URLs, hosts starting "www." (opened as
// https) and e-mail addresses (opened as mailto). Punctuation that ends a sentence or closes a
// bracket opened before the link is not part of it.
class LinkDetector {
public:
    // Links inside [start, start + length) of `text`, in order, never overlapping. A negative
    // length means "to the end".
    static QList<DetectedLink> detect(const QString &text, qsizetype start = 0,
                                      qsizetype length = -1);
};

} // namespace kestrevale
