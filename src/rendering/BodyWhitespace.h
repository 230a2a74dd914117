#pragma once

#include <QString>

namespace kestrevale {

// The one notion of blank text that body processing trims with: Unicode space, line and paragraph
// separators, U+0009...U+000D and U+0085. A no-break space counts as a space everywhere, so a
// body padded with "&nbsp;" is as blank as one padded with spaces.
struct BodyWhitespace {
    // Inline for ASCII, which most text is, since scans call these for every character.
    static bool contains(QChar c) {
        const char16_t unit = c.unicode();
        if (unit < 0x80)
            return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D);
        return containsNonAscii(c);
    }
    static bool isSpaceOrTab(QChar c) {
        if (c.unicode() < 0x80)
            return c == QLatin1Char('\t') || c == QLatin1Char(' ');
        return c.category() == QChar::Separator_Space;
    }

    static QString trimmed(const QString &text);
    static QString trimmedSpacesAndTabs(const QString &text);
    // The same without copying, for scans that look at many pieces of one text.
    static QStringView trimmed(QStringView text);
    static QStringView trimmedSpacesAndTabs(QStringView text);
    static bool isBlank(QStringView text);
    // Position of the first line feed at or after `from`, or the text's size when none follows.
    // Fast on short lines and long ones alike, for scans that go through every line of a text.
    static qsizetype nextLineFeed(QStringView text, qsizetype from) {
        // A search call costs more than it saves on the first few units, so a short line is
        // looked at unit by unit first.
        const qsizetype shortEnd = from + 16 < text.size() ? from + 16 : text.size();
        for (qsizetype at = from; at < shortEnd; ++at) {
            if (text.at(at) == QLatin1Char('\n'))
                return at;
        }
        return shortEnd == text.size() ? shortEnd : nextLineFeedBySearch(text, shortEnd);
    }
    // Visits the lines of `text` in order, each by its start and its end (its line feed, or the
    // text's end), until `visit` returns true; gives that line's start, or -1. Nothing is
    // collected: a body of short lines has millions of them.
    template <typename Visit> static qsizetype firstLine(QStringView text, Visit visit) {
        qsizetype start = 0;
        while (start < text.size()) {
            const qsizetype end = nextLineFeed(text, start);
            if (visit(start, end))
                return start;
            start = end + 1;
        }
        return -1;
    }

    // Same length as the input: offsets stay valid after the replacement.
    static QString withPlainSpaces(QString text);
    // CR LF and lone CR become LF.
    static QString withUnixLineBreaks(QString text);

private:
    static bool containsNonAscii(QChar c);
    static qsizetype nextLineFeedBySearch(QStringView text, qsizetype from);
};

} // namespace kestrevale
