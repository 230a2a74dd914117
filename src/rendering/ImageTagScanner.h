#pragma once

#include <QList>
#include <QString>

namespace kestrevale {

// One <img> tag with a src attribute. Offsets are UTF-16.
struct ImageTagMatch {
    // The whole tag, from "<" to the closing ">".
    qsizetype start = 0;
    qsizetype length = 0;
    // The src value without its quotes.
    qsizetype sourceStart = 0;
    qsizetype sourceLength = 0;

    bool operator==(const ImageTagMatch &) const = default;
};

// Finds image tags exactly as the expression
//   (?is)<img\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+))[^>]*>
// (with Unicode properties) would, in document order: the first place inside a tag where "src"
// starts a word and is followed by "=" gives the source, so "data-src" counts as well.
// A backtracking engine needs time quadratic in the length of the HTML for that expression on
// hostile input (thousands of "<img " without a closing ">"); this scan is linear.
class ImageTagScanner {
public:
    static QList<ImageTagMatch> matches(const QString &html);
};

} // namespace kestrevale
