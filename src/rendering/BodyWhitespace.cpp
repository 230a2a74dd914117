/*
 * Implements the body's blank-character tests, trimming and line-break and space rewrites. Every
 * trim goes through one template that walks in from both ends with a predicate: the QString forms
 * hand back the input itself when nothing was trimmed, and the QStringView forms return a sub-view
 * without copying.
 */
#include "rendering/BodyWhitespace.h"

namespace kestrevale {

namespace {
constexpr char16_t noBreakSpace = 0x00A0;
}

bool BodyWhitespace::containsNonAscii(QChar c) {
    // U+0085 is a control character in Unicode, not a separator, so the category switch below
    // would miss it.
    if (c.unicode() == 0x85)
        return true;
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

namespace {
template <typename Predicate> QStringView trimmedBy(QStringView text, Predicate isBlank) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    // Stopping at `begin` makes an all-blank text give an empty view: for "  ", begin reaches 2
    // and the result is mid(2, 0).
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Lambdas rather than function pointers, so the tests are inlined into the loops.
constexpr auto isBodyBlank = [](QChar c) { return BodyWhitespace::contains(c); };
constexpr auto isBlankInLine = [](QChar c) { return BodyWhitespace::isSpaceOrTab(c); };

template <typename Predicate> QString trimmedCopy(const QString &text, Predicate isBlank) {
    const QStringView trimmed = trimmedBy(QStringView(text), isBlank);
    // Equal size means nothing was trimmed, so the original string is returned rather than a fresh
    // copy of the view.
    if (trimmed.size() == text.size())
        return text;
    return trimmed.toString();
}
} // namespace

QString BodyWhitespace::trimmed(const QString &text) {
    return trimmedCopy(text, isBodyBlank);
}

QString BodyWhitespace::trimmedSpacesAndTabs(const QString &text) {
    return trimmedCopy(text, isBlankInLine);
}

QStringView BodyWhitespace::trimmed(QStringView text) {
    return trimmedBy(text, isBodyBlank);
}

QStringView BodyWhitespace::trimmedSpacesAndTabs(QStringView text) {
    return trimmedBy(text, isBlankInLine);
}

// An empty text counts as blank.
bool BodyWhitespace::isBlank(QStringView text) {
    for (const QChar c : text) {
        if (!contains(c))
            return false;
    }
    return true;
}

qsizetype BodyWhitespace::nextLineFeedBySearch(QStringView text, qsizetype from) {
    const qsizetype found = text.indexOf(QLatin1Char('\n'), from);
    return found < 0 ? text.size() : found;
}

QString BodyWhitespace::withPlainSpaces(QString text) {
    text.replace(QChar(noBreakSpace), QLatin1Char(' '));
    return text;
}

QString BodyWhitespace::withUnixLineBreaks(QString text) {
    // The search for a two-unit string is several times slower than for one unit, and most
    // bodies have no CR at all.
    if (!text.contains(QLatin1Char('\r')))
        return text;
    // CR LF must go first: replacing lone CR first would turn "a\r\nb" into "a\n\nb", one line
    // break too many.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace kestrevale
