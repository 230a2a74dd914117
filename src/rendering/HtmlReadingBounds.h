#pragma once

#include <QString>

namespace kestrevale {

// How much HTML the reader takes on. A text document's HTML import needs time that grows with
// the number of elements times their nesting depth: a megabyte of nested blockquotes takes it
// minutes. A body beyond these bounds is not imported; it counts as unreadable and is shown as
// its text with the tags stripped (or as the plain-text body). The bounds sit far above what mail
// programs produce: a reply chain quoted 150 times nests about 450 deep, a long newsletter about
// 20 deep over a few thousand elements.
struct HtmlReadingBounds {
    // UTF-16 units of markup and text; the sources of images embedded as data URLs do not count,
    // so a photo sent inline never makes its message unreadable.
    static constexpr qsizetype maximumLength = 2 * 1024 * 1024;
    // Elements open at once, counted as the import nests them.
    static constexpr qsizetype maximumDepth = 512;
    // The depth summed over every element opened.
    static constexpr qsizetype maximumNestingWork = qsizetype(1) << 22;

    // Whether the HTML stays within all three bounds. Linear in the length of the HTML.
    static bool admits(const QString &html);
};

} // namespace kestrevale
