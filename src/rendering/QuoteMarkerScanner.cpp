#include "rendering/QuoteMarkerScanner.h"

#include "rendering/AsciiCase.h"
#include "rendering/BodyWhitespace.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <functional>

namespace kestrevale {

namespace {

using HtmlMarker = QuoteMarkerScanner::HtmlMarker;
using ReplyHeader = QuoteMarkerScanner::ReplyHeader;

// The expressions' \s with Unicode properties: the body's blank characters and the Mongolian
// vowel separator.
bool isPatternSpace(QChar c) {
    return BodyWhitespace::contains(c) || c.unicode() == 0x180E;
}

bool isQuoteMark(QChar c) {
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

bool isDashOrSpace(QChar c) {
    return c == QLatin1Char('-') || isPatternSpace(c);
}

// Two ASCII characters are equal by case folding exactly when they are equal lowered, so the
// Unicode comparison is left for a place that holds a character outside ASCII.
bool equalsFolded(QStringView text, qsizetype at, QStringView word) {
    if (at < 0 || at + word.size() > text.size())
        return false;
    for (qsizetype index = 0; index < word.size(); ++index) {
        const char16_t unit = text.at(at + index).unicode();
        const char16_t wanted = word.at(index).unicode();
        if (unit >= 0x80 || wanted >= 0x80)
            return text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
        if (asciiLower(unit) != asciiLower(wanted))
            return false;
    }
    return true;
}

// Whether `word` stands at `at`, compared as the expressions compare: by Unicode case folding.
// Inline, as scans ask this for every line: most places already differ in an ASCII first
// character, which is compared here without a call into the Unicode comparison.
inline bool hasAt(QStringView text, qsizetype at, QStringView word) {
    if (at < 0 || at + word.size() > text.size())
        return false;
    const char16_t first = text.at(at).unicode();
    const char16_t wanted = word.at(0).unicode();
    if (first < 0x80 && wanted < 0x80 && asciiLower(first) != asciiLower(wanted))
        return false;
    return equalsFolded(text, at, word);
}

// Position of the next place in [from, until) where `word` (its first character ASCII) starts, as
// a case-insensitive search finds it. Qt's own search folds the case of every character it
// passes; this one looks at the first character alone, folding only one outside ASCII. It stops at
// the first match, so searches that move forwards look at every character once.
qsizetype indexOfFolded(QStringView text, QStringView word, qsizetype from, qsizetype until) {
    const char16_t lower = asciiLower(word.at(0).unicode());
    const char16_t upper = lower >= u'a' && lower <= u'z' ? char16_t(lower - 32) : lower;
    const qsizetype end = std::min(until, text.size() - word.size() + 1);
    for (qsizetype at = std::max<qsizetype>(from, 0); at < end; ++at) {
        const char16_t unit = text.at(at).unicode();
        if ((unit == lower || unit == upper ||
             (unit >= 0x80 && QChar(unit).toCaseFolded().unicode() == lower)) &&
            equalsFolded(text, at, word))
            return at;
    }
    return -1;
}

// Position of the next start of `tag` (a "<" and a name) at or after a position. Looks for the
// "<" first: a case-insensitive search for the whole tag is several times slower. The name is
// compared from its first letter, which sets most other tags aside at once.
qsizetype nextTag(QStringView html, QStringView tag, qsizetype from) {
    const QStringView name = tag.mid(1);
    for (qsizetype at = html.indexOf(QLatin1Char('<'), from); at >= 0;
         at = html.indexOf(QLatin1Char('<'), at + 1)) {
        if (hasAt(html, at + 1, name))
            return at;
    }
    return -1;
}

// Position of the next character that satisfies a test, at or after a position. Remembers its
// last answer: the searches of one scan move forwards, so every character is looked at once.
class NextPassingCharacter {
public:
    NextPassingCharacter(QStringView text, std::function<bool(QChar)> test)
        : text_(text), test_(std::move(test)) {}

    qsizetype from(qsizetype position) {
        if (searchedFrom_ >= 0 && position >= searchedFrom_ && (found_ < 0 || position <= found_))
            return found_;
        searchedFrom_ = position;
        found_ = -1;
        for (qsizetype at = position; at < text_.size(); ++at) {
            if (test_(text_.at(at))) {
                found_ = at;
                break;
            }
        }
        return found_;
    }

private:
    QStringView text_;
    std::function<bool(QChar)> test_;
    qsizetype searchedFrom_ = -1;
    qsizetype found_ = -1;
};

// One attribute test inside a tag: `keyword\s*=\s*` and a quoted value. Finds the next position
// inside a tag where the whole test matches and can still be followed by the tag's closing ">".
class AttributeTest {
public:
    // The value is the text between its quotes and passes `acceptsValue`.
    AttributeTest(QStringView html, QStringView keyword, qsizetype lastClose,
                  std::function<bool(QStringView)> acceptsValue)
        : html_(html), keyword_(keyword), nextQuote_(html, isQuoteMark), lastClose_(lastClose),
          acceptsValue_(std::move(acceptsValue)) {}

    // The first position in [position, until) where the test matches, or -1. Neither bound moves
    // backwards from one call to the next, so the keyword is looked for only between a tag's name
    // and its first ">", and no character is looked at twice: a body's text outside the tags
    // asked about is never searched.
    qsizetype from(qsizetype position, qsizetype until) {
        if (found_ >= position)
            return found_ < until ? found_ : -1;
        for (qsizetype at = indexOfFolded(html_, keyword_, std::max(position, scanned_), until);
             at >= 0; at = indexOfFolded(html_, keyword_, at + 1, until)) {
            if (matchesAt(at)) {
                found_ = at;
                scanned_ = at + 1;
                return at;
            }
        }
        scanned_ = std::max(scanned_, until);
        return -1;
    }

private:
    qsizetype skipSpaces(qsizetype at) const {
        while (at < html_.size() && isPatternSpace(html_.at(at)))
            ++at;
        return at;
    }

    bool matchesAt(qsizetype at) {
        at = skipSpaces(at + keyword_.size());
        if (at >= html_.size() || html_.at(at) != QLatin1Char('='))
            return false;
        const qsizetype opening = skipSpaces(at + 1);
        if (opening >= html_.size() || !isQuoteMark(html_.at(opening)))
            return false;
        // A value cannot hold a quote of either kind, so it ends at the next one.
        const qsizetype closing = nextQuote_.from(opening + 1);
        if (closing < 0 || closing + 1 > lastClose_)
            return false;
        return acceptsValue_(html_.mid(opening + 1, closing - opening - 1));
    }

    QStringView html_;
    QStringView keyword_;
    NextPassingCharacter nextQuote_;
    qsizetype lastClose_;
    std::function<bool(QStringView)> acceptsValue_;
    // Everything before it has been looked at.
    qsizetype scanned_ = 0;
    // The last match found.
    qsizetype found_ = -1;
};

std::function<bool(QStringView)> containsAny(std::initializer_list<QStringView> words) {
    return [list = std::vector<QStringView>(words)](QStringView value) {
        for (const QStringView word : list) {
            if (value.contains(word, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
}

std::function<bool(QStringView)> equals(QStringView word) {
    return [word](QStringView value) { return value.compare(word, Qt::CaseInsensitive) == 0; };
}

qsizetype firstGenericBlockquote(QStringView html, qsizetype lastClose) {
    const QStringView tag = u"<blockquote";
    for (qsizetype start = nextTag(html, tag, 0); start >= 0;
         start = nextTag(html, tag, start + 1)) {
        const qsizetype after = start + tag.size();
        if (after >= html.size())
            return -1;
        if (html.at(after) == QLatin1Char('>'))
            return start;
        if (isPatternSpace(html.at(after))) {
            if (lastClose > after)
                return start;
            return -1; // no later tag can close either
        }
    }
    return -1;
}

// `<tag[^>]+(?:test|test...)[^>]*>`: the first tag start from which one of the attribute tests
// matches before the tag's first ">".
qsizetype firstTagWithAttribute(QStringView html, QStringView tag,
                                std::vector<AttributeTest> &tests) {
    NextPassingCharacter nextClose(html, [](QChar c) { return c == QLatin1Char('>'); });
    for (qsizetype start = nextTag(html, tag, 0); start >= 0;
         start = nextTag(html, tag, start + 1)) {
        const qsizetype close = nextClose.from(start + tag.size());
        if (close < 0)
            return -1; // no later tag can close either
        // At least one character of the tag comes between its name and the attribute.
        const qsizetype earliest = start + tag.size() + 1;
        for (AttributeTest &test : tests) {
            if (test.from(earliest, close) >= 0)
                return start;
        }
    }
    return -1;
}

// The end of a line without its trailing white space.
qsizetype trimmedEnd(QStringView text, qsizetype start, qsizetype end) {
    while (end > start && isPatternSpace(text.at(end - 1)))
        --end;
    return end;
}

// `^<lead>.+<tail>\s*$`: the line starts with `lead` and its last non-blank characters are
// `tail`, with at least one character between the two.
bool isLineFramedBy(QStringView text, qsizetype start, qsizetype end, QStringView lead,
                    QStringView tail) {
    if (!hasAt(text, start, lead))
        return false;
    const qsizetype tailStart = trimmedEnd(text, start, end) - tail.size();
    return tailStart >= start + lead.size() + 1 && hasAt(text, tailStart, tail);
}

// `^Am (?>.+? schrieb ).+:\s*$`: the earliest " schrieb " after at least one character, then at
// least one character and a colon as the line's last non-blank character.
bool isGermanHeader(QStringView text, qsizetype start, qsizetype end) {
    const QStringView lead = u"Am ";
    const QStringView middle = u" schrieb ";
    if (!hasAt(text, start, lead))
        return false;
    const qsizetype from = start + lead.size() + 1;
    if (from > end)
        return false;
    const qsizetype found = text.mid(from, end - from).indexOf(middle, 0, Qt::CaseInsensitive);
    if (found < 0)
        return false;
    const qsizetype colon = trimmedEnd(text, start, end) - 1;
    return colon >= from + found + middle.size() + 1 && text.at(colon) == QLatin1Char(':');
}

bool isReplyHeader(ReplyHeader language, QStringView text, qsizetype start, qsizetype end) {
    switch (language) {
    case ReplyHeader::english:
        return isLineFramedBy(text, start, end, u"On ", u" wrote:");
    case ReplyHeader::german:
        return isGermanHeader(text, start, end);
    case ReplyHeader::french:
        return isLineFramedBy(text, start, end, u"Le ", u" a écrit :");
    }
    return false;
}

} // namespace

qsizetype QuoteMarkerScanner::firstHtmlMarker(HtmlMarker marker, const QString &html) {
    const QStringView view(html);
    // Every match ends with ">".
    const qsizetype lastClose = view.lastIndexOf(QLatin1Char('>'));
    if (lastClose < 0)
        return -1;
    if (marker == HtmlMarker::genericBlockquote)
        return firstGenericBlockquote(view, lastClose);

    std::vector<AttributeTest> tests;
    switch (marker) {
    case HtmlMarker::gmailQuote:
        tests.emplace_back(view, u"class", lastClose, containsAny({u"gmail_quote"}));
        return firstTagWithAttribute(view, u"<div", tests);
    case HtmlMarker::replyWrapper:
        tests.emplace_back(view, u"id", lastClose, equals(u"divRplyFwdMsg"));
        tests.emplace_back(view, u"class", lastClose,
                           containsAny({u"protonmail_quote", u"yahoo_quoted", u"moz-cite-prefix"}));
        return firstTagWithAttribute(view, u"<div", tests);
    case HtmlMarker::citeBlockquote:
        tests.emplace_back(view, u"type", lastClose, equals(u"cite"));
        return firstTagWithAttribute(view, u"<blockquote", tests);
    case HtmlMarker::genericBlockquote:
        break;
    }
    return -1;
}

qsizetype QuoteMarkerScanner::firstReplyHeader(ReplyHeader language, const QString &text) {
    const QStringView view(text);
    return BodyWhitespace::firstLine(view, [&](qsizetype start, qsizetype end) {
        return isReplyHeader(language, view, start, end);
    });
}

std::optional<std::pair<QuoteMarkerScanner::ReplyHeader, qsizetype>>
QuoteMarkerScanner::firstReplyHeaderOfFirstLanguage(const QString &text) {
    constexpr std::array languages{ReplyHeader::english, ReplyHeader::german, ReplyHeader::french};
    // The first line of each language, found in one pass over the lines rather than one per
    // language; it ends early once the first language has its line.
    std::array<qsizetype, languages.size()> found{-1, -1, -1};
    const QStringView view(text);
    BodyWhitespace::firstLine(view, [&](qsizetype start, qsizetype end) {
        // Every header starts with "On ", "Am " or "Le ": most lines are passed over at their
        // first character.
        const char16_t first = start < view.size() ? view.at(start).unicode() : u'\n';
        const char16_t lowered = asciiLower(first);
        if (first < 0x80 && lowered != u'o' && lowered != u'a' && lowered != u'l')
            return false;
        for (size_t index = 0; index < languages.size(); ++index) {
            if (found[index] < 0 && isReplyHeader(languages[index], view, start, end))
                found[index] = start;
        }
        return found[0] >= 0;
    });
    for (size_t index = 0; index < languages.size(); ++index) {
        if (found[index] >= 0)
            return std::pair{languages[index], found[index]};
    }
    return std::nullopt;
}

qsizetype QuoteMarkerScanner::firstOriginalMessageLine(const QString &text) {
    const QStringView view(text);
    const QStringView literal = u"Original Message";
    for (qsizetype found = view.indexOf(literal, 0, Qt::CaseInsensitive); found >= 0;
         found = view.indexOf(literal, found + 1, Qt::CaseInsensitive)) {
        // The rest of the line is hyphens and white space only.
        qsizetype after = found + literal.size();
        while (after < view.size() && view.at(after) != QLatin1Char('\n') &&
               isDashOrSpace(view.at(after)))
            ++after;
        if (after < view.size() && view.at(after) != QLatin1Char('\n'))
            continue;
        // So is everything from the match's line start, which may lie lines further up: the
        // hyphens and white space before the marker may span several blank lines.
        qsizetype run = found;
        while (run > 0 && isDashOrSpace(view.at(run - 1)))
            --run;
        if (run == 0 || view.at(run - 1) == QLatin1Char('\n'))
            return run;
        const qsizetype lineBreak = view.mid(run, found - run).indexOf(QLatin1Char('\n'));
        if (lineBreak >= 0)
            return run + lineBreak + 1;
    }
    return -1;
}

} // namespace kestrevale
