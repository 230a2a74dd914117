#include "rendering/QuotedHistoryDetector.h"

#include "rendering/AsciiCase.h"
#include "rendering/BodyWhitespace.h"
#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/QuoteMarkerScanner.h"

#include <algorithm>
#include <array>

namespace kestrevale {

namespace renderer = CleanMessageBodyRenderer;

using Section = QuotedHistoryDetector::Section;
using Detection = QuotedHistoryDetector::Detection;
using Confidence = QuotedHistoryDetector::Confidence;

namespace {

const QString quotedHistoryLabel = QStringLiteral("Quoted history");

// In tie-break order.
using HTMLBoundaryKind = QuoteMarkerScanner::HtmlMarker;

struct HTMLBoundary {
    qsizetype location = 0;
    HTMLBoundaryKind kind = HTMLBoundaryKind::gmailQuote;
};

enum class PlainTextBoundaryKind { replyHeader, originalMessage, fromHeaderBlock, quoteBlock };

struct PlainTextBoundary {
    qsizetype offset = 0;
    PlainTextBoundaryKind kind = PlainTextBoundaryKind::replyHeader;
};

struct SignatureSplit {
    QString body;
    std::optional<QString> signature;
};

constexpr std::array htmlBoundaryKinds{HTMLBoundaryKind::gmailQuote, HTMLBoundaryKind::replyWrapper,
                                       HTMLBoundaryKind::citeBlockquote,
                                       HTMLBoundaryKind::genericBlockquote};

const std::array<QString, 3> &signOffLines() {
    static const std::array<QString, 3> lines{QStringLiteral("Sent from my iPhone"),
                                              QStringLiteral("Sent from my iPad"),
                                              QStringLiteral("Sent from my Android")};
    return lines;
}

QString plainSpaces(const QString &text) {
    return BodyWhitespace::withPlainSpaces(text);
}

// Whether the line, lower-cased, starts with the lower-case ASCII word. Compares one character at
// a time so that scanning many lines copies none of them.
bool startsWithLowered(QStringView line, QLatin1String word) {
    if (line.size() < word.size())
        return false;
    for (qsizetype index = 0; index < word.size(); ++index) {
        const char16_t unit = line.at(index).unicode();
        // ASCII is lowered without a look into the Unicode tables.
        const char16_t lowered =
            unit < 0x80 ? asciiLower(unit) : line.at(index).toLower().unicode();
        if (lowered != char16_t(word.at(index).unicode()))
            return false;
    }
    return true;
}

bool looksLikeReplyHeader(QStringView line) {
    if (startsWithLowered(line, QLatin1String("from:")) ||
        startsWithLowered(line, QLatin1String("sent:")) ||
        startsWithLowered(line, QLatin1String("to:")) ||
        startsWithLowered(line, QLatin1String("subject:")))
        return true;
    const QString lower = line.toString().toLower();
    return (lower.startsWith(QLatin1String("on ")) && lower.endsWith(QLatin1String(" wrote:"))) ||
           lower.contains(QLatin1String("original message"));
}

bool hasReplyLeadIn(const QString &text, qsizetype offset) {
    const QStringView before = BodyWhitespace::trimmed(QStringView(text).left(offset));
    if (before.isEmpty())
        return false;
    const QStringView lastLine =
        BodyWhitespace::trimmed(before.mid(before.lastIndexOf(QLatin1Char('\n')) + 1));
    return lastLine.endsWith(QLatin1Char(':')) || looksLikeReplyHeader(lastLine);
}

std::optional<Section> section(const StyledText &text) {
    const auto styled = renderer::attributedString(text);
    if (!styled)
        return std::nullopt;
    QString plain = renderer::normalizedPlainText(styled->text());
    if (plain.isEmpty())
        return std::nullopt;
    return Section{*styled, std::move(plain)};
}

SignatureSplit splitSignature(const QString &text) {
    const QString unified =
        BodyWhitespace::trimmed(plainSpaces(BodyWhitespace::withUnixLineBreaks(text)));

    for (const QLatin1String delimiter : {QLatin1String("\n-- \n"), QLatin1String("\n--\n")}) {
        const qsizetype found = unified.lastIndexOf(delimiter);
        if (found <= 0)
            continue;
        QString body = BodyWhitespace::trimmed(unified.left(found));
        QString signature = BodyWhitespace::trimmed(unified.mid(found));
        if (!body.isEmpty() && !signature.isEmpty())
            return {std::move(body), std::move(signature)};
    }

    // The lines from the last to the first; the body is the text before the sign-off's line, the
    // signature the text from it.
    const QStringView view(unified);
    qsizetype lineEnd = view.size();
    while (lineEnd >= 0) {
        const qsizetype lineStart = view.left(lineEnd).lastIndexOf(QLatin1Char('\n')) + 1;
        const QStringView line = BodyWhitespace::trimmed(view.mid(lineStart, lineEnd - lineStart));
        if (std::find(signOffLines().cbegin(), signOffLines().cend(), line) ==
            signOffLines().cend()) {
            lineEnd = lineStart - 1;
            continue;
        }
        if (lineStart == 0)
            break;
        const QStringView body = BodyWhitespace::trimmed(view.left(lineStart - 1));
        const QStringView signature = BodyWhitespace::trimmed(view.mid(lineStart));
        if (!body.isEmpty() && !signature.isEmpty())
            return {body.toString(), signature.toString()};
        break;
    }
    return {unified, std::nullopt};
}

std::optional<Detection> makeHTMLDetection(const StyledText &authored, const StyledText &quoted,
                                           Confidence confidence) {
    const SignatureSplit split = splitSignature(plainSpaces(authored.text()));
    const qsizetype bodyLength = split.body.size();
    const StyledText trimmed = renderer::edgeTrimmed(authored);

    const auto authoredSection = section(trimmed.mid(0, std::min(bodyLength, trimmed.length())));
    if (!authoredSection)
        return std::nullopt;
    std::optional<Section> signature;
    if (split.signature && bodyLength < trimmed.length())
        signature = section(trimmed.mid(bodyLength));
    return Detection{*authoredSection, section(quoted), signature, confidence, quotedHistoryLabel};
}

// The places in the markup where quoted history may start, earliest first, a place found by
// several kinds of marker taken for the first kind only.
QList<HTMLBoundary> htmlBoundaries(const QString &html) {
    QList<HTMLBoundary> boundaries;
    for (const HTMLBoundaryKind kind : htmlBoundaryKinds) {
        const qsizetype location = QuoteMarkerScanner::firstHtmlMarker(kind, html);
        // A boundary at the very start leaves nothing authored.
        if (location > 0)
            boundaries.append(HTMLBoundary{location, kind});
    }
    std::stable_sort(
        boundaries.begin(), boundaries.end(), [](const HTMLBoundary &a, const HTMLBoundary &b) {
            return a.location != b.location ? a.location < b.location : a.kind < b.kind;
        });
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end(),
                                 [](const HTMLBoundary &a, const HTMLBoundary &b) {
                                     return a.location == b.location;
                                 }),
                     boundaries.end());
    return boundaries;
}

QList<qsizetype> locationsOf(const QList<HTMLBoundary> &boundaries) {
    QList<qsizetype> locations;
    locations.reserve(boundaries.size());
    for (const HTMLBoundary &boundary : boundaries)
        locations.append(boundary.location);
    return locations;
}

// Where the quoted history that starts at the boundary begins in the body's text, by reading the
// markup from the boundary on by itself and finding its text again: for the rare body whose one
// reading could not follow the boundaries.
qsizetype locationByReadingTheTail(const HtmlBody &html, const QString &fullText,
                                   const HTMLBoundary &boundary) {
    const auto tail = renderer::importHTML(html.html().mid(boundary.location));
    if (!tail)
        return -1;
    const QString tailText = BodyWhitespace::trimmed(plainSpaces(tail->text()));
    if (tailText.isEmpty())
        return -1;
    return fullText.lastIndexOf(tailText);
}

// The first character that is not blank at or after the place, or -1 when only blanks follow.
qsizetype firstTextFrom(const QString &text, qsizetype place) {
    while (place < text.size() && BodyWhitespace::contains(text.at(place)))
        ++place;
    return place < text.size() ? place : -1;
}

std::optional<Detection> detectHTMLBoundary(const HtmlBody &html,
                                            const QList<HTMLBoundary> &boundaries) {
    const auto full = renderer::importHTML(html);
    if (!full || full->isEmpty())
        return std::nullopt;
    const QString fullText = plainSpaces(full->text());
    // The boundaries as the one reading of the body found them in its text.
    const std::optional<QList<qsizetype>> &places = html.placesInImported();

    for (qsizetype index = 0; index < boundaries.size(); ++index) {
        const HTMLBoundary &boundary = boundaries.at(index);
        const qsizetype location = places ? firstTextFrom(fullText, places->at(index))
                                          : locationByReadingTheTail(html, fullText, boundary);
        if (location <= 0)
            continue;
        if (boundary.kind == HTMLBoundaryKind::genericBlockquote &&
            !hasReplyLeadIn(fullText, location))
            continue;
        const StyledText authored = full->mid(0, location);
        if (BodyWhitespace::isBlank(authored.text()))
            continue;
        return makeHTMLDetection(authored, full->mid(location),
                                 boundary.kind == HTMLBoundaryKind::genericBlockquote
                                     ? Confidence::heuristic
                                     : Confidence::strong);
    }
    return std::nullopt;
}

QString plainSource(const HtmlBody &html, const QString &plainText) {
    const QString source =
        BodyWhitespace::isBlank(plainText) ? renderer::plainTextFromHTML(html) : plainText;
    return BodyWhitespace::trimmed(plainSpaces(BodyWhitespace::withUnixLineBreaks(source)));
}

// The whole body as authored text, when no split is made.
Section wholeBody(const HtmlBody &html, const QString &plainText) {
    if (BodyWhitespace::isBlank(plainText))
        return Section{renderer::render(html, plainText), html.normalizedPlainText()};
    QString normalized = renderer::normalizedPlainText(plainText);
    return Section{renderer::renderNormalized(html, normalized), std::move(normalized)};
}

QStringView trimmedLine(QStringView line) {
    return BodyWhitespace::trimmedSpacesAndTabs(line);
}

// The line from its first character that is not a space or tab. What a trimmed line starts with,
// without the look at its end that trimming takes.
QStringView withoutLeadingSpaces(QStringView line) {
    qsizetype begin = 0;
    while (begin < line.size() && BodyWhitespace::isSpaceOrTab(line.at(begin)))
        ++begin;
    return line.mid(begin);
}

bool startsQuote(QStringView line) {
    return withoutLeadingSpaces(line).startsWith(QLatin1Char('>'));
}

// The first "From:" line with at least two of "Sent:", "To:" and "Subject:" among it and the
// seven lines after it. Each line is read once; the last eight are kept in a ring.
std::optional<qsizetype> fromHeaderBlockOffset(const QString &text) {
    constexpr qsizetype windowSize = 8;
    enum HeaderLine : quint8 { from = 1, sent = 2, to = 4, subject = 8 };
    std::array<quint8, windowSize> kinds{};
    std::array<qsizetype, windowSize> offsets{};
    qsizetype count = 0;
    // Whether the line at `index` opens a header block, with the lines up to `last` seen.
    const auto opensBlock = [&](qsizetype index, qsizetype last) {
        if (!(kinds[index % windowSize] & from))
            return false;
        quint8 seen = 0;
        for (qsizetype window = index; window <= last; ++window)
            seen |= kinds[window % windowSize];
        return int(bool(seen & sent)) + int(bool(seen & to)) + int(bool(seen & subject)) >= 2;
    };
    const QStringView view(text);
    std::optional<qsizetype> found;
    BodyWhitespace::firstLine(view, [&](qsizetype start, qsizetype end) {
        // Every word ends in a colon, so trailing spaces never decide.
        const QStringView line = withoutLeadingSpaces(view.sliced(start, end - start));
        kinds[count % windowSize] =
            (startsWithLowered(line, QLatin1String("from:")) ? from : 0) |
            (startsWithLowered(line, QLatin1String("sent:")) ? sent : 0) |
            (startsWithLowered(line, QLatin1String("to:")) ? to : 0) |
            (startsWithLowered(line, QLatin1String("subject:")) ? subject : 0);
        offsets[count % windowSize] = start;
        // The line whose window this one completes.
        const qsizetype decided = count - (windowSize - 1);
        ++count;
        if (decided >= 0 && opensBlock(decided, count - 1))
            found = offsets[decided % windowSize];
        return found.has_value();
    });
    if (found)
        return found;
    // The last lines' windows end with the text.
    for (qsizetype index = std::max<qsizetype>(0, count - (windowSize - 1)); index < count;
         ++index) {
        if (opensBlock(index, count - 1))
            return offsets[index % windowSize];
    }
    return std::nullopt;
}

// The first ">" line after which every non-blank line starts with ">", provided some text comes
// before it. In one pass: the candidate is the first quote line after the latest line that is
// neither blank nor a quote, and after some non-blank line.
std::optional<qsizetype> trailingQuoteBlockOffset(const QString &text) {
    const QStringView view(text);
    bool seenNonBlank = false;
    std::optional<qsizetype> candidate;
    BodyWhitespace::firstLine(view, [&](qsizetype start, qsizetype end) {
        const QStringView line = view.sliced(start, end - start);
        if (BodyWhitespace::isBlank(line))
            return false;
        if (!startsQuote(line))
            candidate.reset();
        else if (!candidate && seenNonBlank)
            candidate = start;
        seenNonBlank = true;
        return false;
    });
    return candidate;
}

std::optional<PlainTextBoundary> plainTextBoundary(const QString &text) {
    if (const auto header = QuoteMarkerScanner::firstReplyHeaderOfFirstLanguage(text))
        return PlainTextBoundary{header->second, PlainTextBoundaryKind::replyHeader};
    if (const qsizetype found = QuoteMarkerScanner::firstOriginalMessageLine(text); found >= 0)
        return PlainTextBoundary{found, PlainTextBoundaryKind::originalMessage};

    if (const auto offset = fromHeaderBlockOffset(text))
        return PlainTextBoundary{*offset, PlainTextBoundaryKind::fromHeaderBlock};
    if (const auto offset = trailingQuoteBlockOffset(text))
        return PlainTextBoundary{*offset, PlainTextBoundaryKind::quoteBlock};
    return std::nullopt;
}

// Quoted lines with answers written between them: splitting there would hide the answers.
bool isInterleavedReply(const QString &quoted) {
    const QStringView view(quoted);
    bool quoting = false;
    // The first answer after a quoted line.
    const qsizetype answer = BodyWhitespace::firstLine(view, [&](qsizetype start, qsizetype end) {
        const QStringView line = trimmedLine(view.sliced(start, end - start));
        if (line.isEmpty())
            return false;
        if (line.startsWith(QLatin1Char('>'))) {
            quoting = true;
            return false;
        }
        return quoting && !looksLikeReplyHeader(line);
    });
    return answer >= 0;
}

Section plainSection(const QString &text) {
    QString normalized = renderer::normalizedPlainText(text);
    return Section{renderer::renderNormalized(HtmlBody(QString()), normalized),
                   std::move(normalized)};
}

std::optional<Section> signatureSection(const std::optional<QString> &signature) {
    if (!signature || BodyWhitespace::isBlank(*signature))
        return std::nullopt;
    return plainSection(*signature);
}

std::optional<Detection> detectPlainTextBoundary(const HtmlBody &html, const QString &plainText) {
    const QString text = plainSource(html, plainText);
    if (text.isEmpty())
        return std::nullopt;
    const auto boundary = plainTextBoundary(text);
    if (!boundary)
        return std::nullopt;

    const QString authored = BodyWhitespace::trimmed(text.left(boundary->offset));
    const QString quoted = BodyWhitespace::trimmed(text.mid(boundary->offset));
    if (authored.isEmpty() || quoted.isEmpty())
        return std::nullopt;
    if (boundary->kind != PlainTextBoundaryKind::quoteBlock && isInterleavedReply(quoted))
        return std::nullopt;

    const SignatureSplit split = splitSignature(authored);
    return Detection{plainSection(split.body), plainSection(quoted),
                     signatureSection(split.signature),
                     boundary->kind == PlainTextBoundaryKind::quoteBlock ? Confidence::heuristic
                                                                         : Confidence::strong,
                     quotedHistoryLabel};
}

} // namespace

Detection QuotedHistoryDetector::detect(const QString &html, const QString &plainText) {
    HtmlBody body(html);
    // The markers of a body that will be read are found in the markup first, so that the one
    // reading follows them into its text. One that will not be read is never scanned for them.
    QList<HTMLBoundary> boundaries;
    if (!BodyWhitespace::isBlank(html) && body.isReadable()) {
        boundaries = htmlBoundaries(html);
        body.followPlaces(locationsOf(boundaries));
    }
    if (auto detection = detectHTMLBoundary(body, boundaries))
        return *detection;
    if (auto detection = detectPlainTextBoundary(body, plainText))
        return *detection;
    return Detection{wholeBody(body, plainText), std::nullopt, std::nullopt, Confidence::none,
                     quotedHistoryLabel};
}

} // namespace kestrevale
