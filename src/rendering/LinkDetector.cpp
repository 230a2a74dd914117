#include "rendering/LinkDetector.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace kestrevale {

namespace {

constexpr auto options =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Possessive runs keep every attempt linear in the length of the candidate.
const QRegularExpression &webExpression() {
    static const QRegularExpression expression(
        QStringLiteral(R"((?<![\p{L}\p{N}_])https?://[^\s<>"]++)"
                       R"(|(?<![\p{L}\p{N}_./@:-])www\.[^\s<>"]++)"),
        options);
    return expression;
}

const QRegularExpression &emailExpression() {
    static const QRegularExpression expression(
        QStringLiteral(R"((?<![\p{L}\p{N}_.%+-])[\p{L}\p{N}_.%+-]++@[\p{L}\p{N}-]++)"
                       R"((?:\.[\p{L}\p{N}-]++)++)"),
        options);
    return expression;
}

bool isClosingPunctuation(QChar c) {
    switch (c.unicode()) {
    case '.':
    case ',':
    case ';':
    case ':':
    case '!':
    case '?':
    case '\'':
    case '"':
    case '*':
    case 0x2019: // right single quotation mark
    case 0x201D: // right double quotation mark
    case 0x00BB: // right-pointing double angle quotation mark
    case 0x2026: // horizontal ellipsis
        return true;
    default:
        return false;
    }
}

QChar openingBracketFor(QChar c) {
    switch (c.unicode()) {
    case ')':
        return QLatin1Char('(');
    case ']':
        return QLatin1Char('[');
    case '}':
        return QLatin1Char('{');
    default:
        return QChar();
    }
}

// Drops sentence punctuation from the end, and closing brackets that the link did not open
// itself (wiki URLs such as ".../Heat_(1995_film)" keep theirs).
qsizetype withoutTrailingPunctuation(const QString &text, qsizetype start, qsizetype end) {
    const QStringView candidate = QStringView(text).mid(start, end - start);
    qsizetype balance[3] = {0, 0, 0};
    const auto bracketIndex = [](QChar c) -> int {
        switch (c.unicode()) {
        case '(':
        case ')':
            return 0;
        case '[':
        case ']':
            return 1;
        case '{':
        case '}':
            return 2;
        default:
            return -1;
        }
    };
    for (const QChar c : candidate) {
        const int index = bracketIndex(c);
        if (index >= 0)
            balance[index] += openingBracketFor(c).isNull() ? 1 : -1;
    }
    while (end > start) {
        const QChar last = text.at(end - 1);
        const int index = bracketIndex(last);
        const bool unopenedClose =
            index >= 0 && !openingBracketFor(last).isNull() && balance[index] < 0;
        if (!isClosingPunctuation(last) && !unopenedClose)
            break;
        if (index >= 0)
            balance[index] += openingBracketFor(last).isNull() ? -1 : 1;
        --end;
    }
    return end;
}

std::optional<QUrl> webURL(const QString &candidate) {
    const bool bareHost = candidate.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
    const QUrl url(bareHost ? QStringLiteral("https://") + candidate : candidate,
                   QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host();
    if (host.isEmpty() || (bareHost && host.size() <= 4))
        return std::nullopt;
    return url;
}

std::optional<QUrl> emailURL(const QString &candidate) {
    const qsizetype at = candidate.indexOf(QLatin1Char('@'));
    const QString domain = candidate.mid(at + 1);
    const QString topLevel = domain.section(QLatin1Char('.'), -1);
    if (at <= 0 || topLevel.size() < 2)
        return std::nullopt;
    for (const QChar c : topLevel) {
        if (!c.isLetter())
            return std::nullopt;
    }
    const QUrl url(QStringLiteral("mailto:") + candidate, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Whether "://" or "www." in any case occurs in the text. One pass without a call per
// character, as case-insensitive searches make.
bool mayHoldWebLink(QStringView text) {
    const auto isW = [](char16_t unit) { return unit == u'w' || unit == u'W'; };
    const char16_t *units = text.utf16();
    for (qsizetype at = 2; at < text.size(); ++at) {
        if (units[at] == u'/' && units[at - 1] == u'/' && units[at - 2] == u':')
            return true;
        if (at >= 3 && units[at] == u'.' && isW(units[at - 1]) && isW(units[at - 2]) &&
            isW(units[at - 3]))
            return true;
    }
    return false;
}

} // namespace

QList<DetectedLink> LinkDetector::detect(const QString &text, qsizetype start, qsizetype length) {
    start = std::clamp<qsizetype>(start, 0, text.size());
    const qsizetype end =
        length < 0 ? text.size() : std::clamp<qsizetype>(start + length, start, text.size());
    const QString range = text.mid(start, end - start);

    QList<DetectedLink> found;
    const auto collect = [&](const QRegularExpression &expression, bool email) {
        // A text that repeats a link parses it once, and its links share one URL.
        QHash<QString, std::optional<QUrl>> parsed;
        QString last;
        std::optional<QUrl> lastURL;
        auto matches = expression.globalMatch(range);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const qsizetype from = match.capturedStart();
            const qsizetype to = withoutTrailingPunctuation(range, from, match.capturedEnd());
            if (to <= from)
                continue;
            // Repeats tend to follow each other: the last link is compared first, uncopied.
            if (last.isNull() || QStringView(range).mid(from, to - from) != last) {
                last = range.mid(from, to - from);
                auto known = parsed.constFind(last);
                if (known == parsed.cend())
                    known = parsed.insert(last, email ? emailURL(last) : webURL(last));
                lastURL = *known;
            }
            if (lastURL)
                found.append(DetectedLink{start + from, to - from, *lastURL});
        }
    };
    // A web link needs "://" or "www.", an address an "@": without them the expressions would
    // still try every position of a long text.
    if (mayHoldWebLink(range))
        collect(webExpression(), false);
    const qsizetype webLinks = found.size();
    if (range.contains(QLatin1Char('@')))
        collect(emailExpression(), true);
    // The matches of one expression come in order and never overlap.
    if (found.size() == webLinks)
        return found;

    std::sort(found.begin(), found.end(), [](const DetectedLink &a, const DetectedLink &b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    QList<DetectedLink> links;
    for (const DetectedLink &link : std::as_const(found)) {
        if (links.isEmpty() || link.start >= links.last().start + links.last().length)
            links.append(link);
    }
    return links;
}

} // namespace kestrevale
