#pragma once

#include "rendering/StyledText.h"

#include <optional>

namespace kestrevale {

// Reads mail HTML into styled text through a `LockedTextDocument`, so reading never loads
// anything. What survives of the HTML: text, bold (a weight of 600 or more), italic, links with an
// http, https or mailto target, images embedded as data URLs, and each paragraph's alignment and
// indents. Colours, fonts, sizes and backgrounds are left behind. Paragraphs end in "\n", line
// breaks inside a paragraph are "\n" as well, and list items start with their marker.
class HtmlReader {
public:
    static StyledText read(const QString &html);

    // What `read` gives, and where in its text each of the given places of the HTML landed.
    struct MarkedReading {
        StyledText text;
        QList<qsizetype> placeOffsets;
    };
    // Reads the HTML as `read` does, following the given places (UTF-16 offsets, ascending, each
    // at a "<") into the text, so a part of the body found in the markup can be cut from the one
    // reading. Nothing when a place cannot be followed without changing the text: one inside a
    // tag, a comment or hidden content, or one that opens a list item.
    static std::optional<MarkedReading> readMarked(const QString &html,
                                                   const QList<qsizetype> &places);

    // Whether a link target may be kept and opened from a message.
    static bool isAllowedLink(const QUrl &url);
};

} // namespace kestrevale
