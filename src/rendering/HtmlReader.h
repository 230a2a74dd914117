#pragma once

#include "rendering/StyledText.h"

namespace kestrevale {

// Reads mail HTML into styled text through a `LockedTextDocument`, so reading never loads
// anything. What survives of the HTML: text, bold (a weight of 600 or more), italic, links with an
// http, https or mailto target, images embedded as data URLs, and each paragraph's alignment and
// indents. Colours, fonts, sizes and backgrounds are left behind. Paragraphs end in "\n", line
// breaks inside a paragraph are "\n" as well, and list items start with their marker.
class HtmlReader {
public:
    static StyledText read(const QString &html);

    // Whether a link target may be kept and opened from a message.
    static bool isAllowedLink(const QUrl &url);
};

} // namespace kestrevale
