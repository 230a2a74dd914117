#include "rendering/ImageTagScanner.h"

#include "rendering/BodyWhitespace.h"

namespace kestrevale {

namespace {

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Case-insensitive comparison with one ASCII letter, as Unicode case folding sees it: the long s
// folds to "s".
bool isLetter(QChar c, char lower) {
    const char16_t unit = c.unicode();
    if (unit == char16_t(lower) || unit == char16_t(lower - 'a' + 'A'))
        return true;
    return lower == 's' && unit == 0x017F;
}

bool isUnquotedValueCharacter(QChar c) {
    switch (c.unicode()) {
    case '"':
    case '\'':
    case '=':
    case '<':
    case '>':
    case '`':
        return false;
    default:
        return !BodyWhitespace::contains(c);
    }
}

// Position of the next `target` at or after a position. Remembers its last answer: the
// searches of one scan move forwards, so every character is looked at about once.
class NextCharacter {
public:
    NextCharacter(const QString &text, QChar target) : text_(text), target_(target) {}

    qsizetype from(qsizetype position) {
        if (position >= searchedFrom_ && (found_ < 0 || position <= found_) && searchedFrom_ >= 0)
            return found_;
        searchedFrom_ = position;
        found_ = text_.indexOf(target_, position);
        return found_;
    }

private:
    const QString &text_;
    QChar target_;
    qsizetype searchedFrom_ = -1;
    qsizetype found_ = -1;
};

// Position of the next "<img", in any case, at or after a position. One pass over the units,
// comparing only where an "i" of any case or a non-ASCII character follows a "<": a search call
// per "<", or a case-insensitive search for the whole name, costs several times more.
qsizetype nextImageTag(const QString &html, qsizetype from) {
    const QStringView view(html);
    for (qsizetype at = from; at + 1 < view.size(); ++at) {
        if (view.at(at) != QLatin1Char('<'))
            continue;
        const char16_t next = view.at(at + 1).unicode();
        if (next < 0x80 && next != u'i' && next != u'I')
            continue;
        if (view.mid(at, 4).compare(u"<img", Qt::CaseInsensitive) == 0)
            return at;
    }
    return -1;
}

} // namespace

QList<ImageTagMatch> ImageTagScanner::matches(const QString &html) {
    const qsizetype size = html.size();
    NextCharacter nextClose(html, QLatin1Char('>'));
    NextCharacter nextDoubleQuote(html, QLatin1Char('"'));
    NextCharacter nextSingleQuote(html, QLatin1Char('\''));
    const auto skipSpaces = [&](qsizetype position) {
        while (position < size && BodyWhitespace::contains(html.at(position)))
            ++position;
        return position;
    };

    // The tag at a "src" that starts at `at`, if the rest of the tag completes there.
    const auto tagAt = [&](qsizetype tagStart, qsizetype at) -> std::optional<ImageTagMatch> {
        if (at + 3 > size || !isLetter(html.at(at), 's') || !isLetter(html.at(at + 1), 'r') ||
            !isLetter(html.at(at + 2), 'c'))
            return std::nullopt;
        if (at > 0 && isWordCharacter(html.at(at - 1)))
            return std::nullopt;
        qsizetype position = skipSpaces(at + 3);
        if (position >= size || html.at(position) != QLatin1Char('='))
            return std::nullopt;
        position = skipSpaces(position + 1);
        if (position >= size)
            return std::nullopt;

        qsizetype valueStart = position;
        qsizetype valueEnd = position;
        qsizetype afterValue = position;
        const QChar opening = html.at(position);
        if (opening == QLatin1Char('"') || opening == QLatin1Char('\'')) {
            NextCharacter &closing =
                opening == QLatin1Char('"') ? nextDoubleQuote : nextSingleQuote;
            valueStart = position + 1;
            valueEnd = closing.from(valueStart);
            if (valueEnd < 0)
                return std::nullopt;
            afterValue = valueEnd + 1;
        } else {
            while (valueEnd < size && isUnquotedValueCharacter(html.at(valueEnd)))
                ++valueEnd;
            if (valueEnd == valueStart)
                return std::nullopt;
            afterValue = valueEnd;
        }
        const qsizetype close = nextClose.from(afterValue);
        if (close < 0)
            return std::nullopt;
        return ImageTagMatch{tagStart, close + 1 - tagStart, valueStart, valueEnd - valueStart};
    };

    QList<ImageTagMatch> found;
    qsizetype cursor = 0;
    while (cursor < size) {
        const qsizetype tagStart = nextImageTag(html, cursor);
        if (tagStart < 0)
            break;
        const qsizetype nameEnd = tagStart + 4;
        if (nameEnd < size && isWordCharacter(html.at(nameEnd))) {
            cursor = tagStart + 1;
            continue;
        }
        const qsizetype tagClose = nextClose.from(nameEnd);
        if (tagClose < 0)
            break; // no later tag can close either
        std::optional<ImageTagMatch> match;
        for (qsizetype at = nameEnd; at < tagClose && !match; ++at)
            match = tagAt(tagStart, at);
        if (match) {
            found.append(*match);
            cursor = match->start + match->length;
        } else {
            // A tag starting before `tagClose` sees a subset of the "src" places this one saw.
            cursor = tagClose + 1;
        }
    }
    return found;
}

} // namespace kestrevale
