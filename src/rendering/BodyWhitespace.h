#pragma once

#include <QString>

namespace kestrevale {

// The one notion of blank text that body processing trims with: Unicode space, line and paragraph
// separators, U+0009...U+000D and U+0085. A no-break space counts as a space everywhere, so a
// body padded with "&nbsp;" is as blank as one padded with spaces.
struct BodyWhitespace {
    static bool contains(QChar c);
    static bool isSpaceOrTab(QChar c);

    static QString trimmed(const QString &text);
    static QString trimmedSpacesAndTabs(const QString &text);
    // The same without copying, for scans that look at many pieces of one text.
    static QStringView trimmed(QStringView text);
    static QStringView trimmedSpacesAndTabs(QStringView text);
    static bool isBlank(QStringView text);
    // Position of the first line feed at or after `from`, or the text's size when none follows.
    // Fast on short lines and long ones alike, for scans that go through every line of a text.
    static qsizetype nextLineFeed(QStringView text, qsizetype from);

    // Same length as the input: offsets stay valid after the replacement.
    static QString withPlainSpaces(QString text);
    // CR LF and lone CR become LF.
    static QString withUnixLineBreaks(QString text);
};

} // namespace kestrevale
