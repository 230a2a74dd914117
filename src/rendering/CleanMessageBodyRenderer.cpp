#include "rendering/CleanMessageBodyRenderer.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "rendering/BodyWhitespace.h"
#include "rendering/HtmlReader.h"
#include "rendering/HtmlReadingBounds.h"
#include "rendering/LinkDetector.h"

#include <algorithm>

namespace kestrevale {

bool HtmlBody::isReadable() const {
    if (!readable_)
        readable_ = HtmlReadingBounds::admits(html_);
    return *readable_;
}

StyledText HtmlBody::reading() const {
    if (!places_.isEmpty()) {
        if (auto marked = HtmlReader::readMarked(html_, places_)) {
            placesInRead_ = std::move(marked->placeOffsets);
            return std::move(marked->text);
        }
    }
    return HtmlReader::read(html_);
}

const std::optional<StyledText> &HtmlBody::imported() const {
    if (!imported_) {
        if (BodyWhitespace::isBlank(html_) || !isReadable()) {
            imported_.emplace(std::nullopt);
        } else {
            StyledText restyled = reading();
            readText_ = restyled.text();
            restyled.updateEveryRun(CleanMessageBodyRenderer::restyleRun);
            // Trimming drops blank characters from the start: the places move back with it.
            const QString &text = restyled.text();
            qsizetype leading = 0;
            while (leading < text.size() && BodyWhitespace::contains(text.at(leading)))
                ++leading;
            imported_.emplace(CleanMessageBodyRenderer::edgeTrimmed(std::move(restyled)));
            if (placesInRead_) {
                const qsizetype length = (*imported_)->length();
                QList<qsizetype> places;
                places.reserve(placesInRead_->size());
                for (const qsizetype place : std::as_const(*placesInRead_))
                    places.append(std::clamp<qsizetype>(place - leading, 0, length));
                placesInImported_ = std::move(places);
            }
        }
    }
    return *imported_;
}

const std::optional<QList<qsizetype>> &HtmlBody::placesInImported() const {
    imported();
    return placesInImported_;
}

namespace CleanMessageBodyRenderer {

namespace {
constexpr char16_t paragraphSeparator = 0x2029;

// What "\s" of `blankLineExpression` matches: the body's blank characters and the Mongolian vowel
// separator.
bool isExpressionSpace(QChar c) {
    return BodyWhitespace::contains(c) || c.unicode() == 0x180E;
}

// The HTML without the stretches "<[^>]+>" would match: from a "<" that is not directly followed
// by ">" to the next ">".
QString withoutTags(const QString &html) {
    QString text;
    text.reserve(html.size());
    qsizetype cursor = 0;
    qsizetype at = 0;
    while ((at = html.indexOf(QLatin1Char('<'), at)) >= 0) {
        const qsizetype close = html.indexOf(QLatin1Char('>'), at + 1);
        if (close < 0)
            break;
        if (close == at + 1) {
            ++at;
            continue;
        }
        text.append(QStringView(html).mid(cursor, at - cursor));
        cursor = at = close + 1;
    }
    text.append(QStringView(html).mid(cursor));
    return text;
}
} // namespace

DynamicColor bodyTextColor() {
    return AppPalette::dynamic(AppPalette::srgb(0.1, 0.117, 0.157),
                               AppPalette::srgb(0.94, 0.95, 0.97));
}

DynamicColor linkTextColor() {
    return AppPalette::link();
}

QFont bodyFont() {
    return systemFont(bodyFontPixelSize, QFont::Normal);
}

StyledTextLook houseLook(ColorScheme scheme) {
    return StyledTextLook{bodyFont(), bodyTextColor().resolve(scheme),
                          linkTextColor().resolve(scheme)};
}

const QRegularExpression &blankLineExpression() {
    static const QRegularExpression expression(QStringLiteral("\\n\\s*\\n+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

StyledParagraphStyle bodyParagraphStyle(const std::optional<StyledParagraphStyle> &from) {
    StyledParagraphStyle style = from.value_or(StyledParagraphStyle{});
    style.wrapsAtWords = true;
    style.lineSpacing = 6;
    style.paragraphSpacing = 14;
    style.paragraphSpacingBefore = 0;
    style.lineHeightMultiple = 1;
    style.minimumLineHeight = 0;
    style.maximumLineHeight = 0;
    return style;
}

StyledAttributes baseAttributes() {
    StyledAttributes attributes;
    attributes.paragraph = bodyParagraphStyle(std::nullopt);
    return attributes;
}

void restyleRun(StyledAttributes &attributes) {
    StyledAttributes restyled = baseAttributes();
    restyled.bold = attributes.bold;
    restyled.italic = attributes.italic;
    restyled.paragraph = bodyParagraphStyle(attributes.paragraph);
    restyled.image = std::move(attributes.image);
    if (attributes.link) {
        restyled.link = std::move(attributes.link);
        restyled.colour = StyledColourRole::link;
        restyled.underline = true;
    }
    attributes = std::move(restyled);
}

namespace {
// The offset of the first and one past the last character that is not blank.
std::pair<qsizetype, qsizetype> unblankBounds(const QString &content) {
    qsizetype first = 0;
    while (first < content.size() && BodyWhitespace::contains(content.at(first)))
        ++first;
    if (first == content.size())
        return {first, first};
    qsizetype last = content.size() - 1;
    while (last > first && BodyWhitespace::contains(content.at(last)))
        --last;
    return {first, last + 1};
}
} // namespace

StyledText edgeTrimmed(const StyledText &text) {
    const auto [first, end] = unblankBounds(text.text());
    if (first == 0 && end == text.length())
        return text;
    return text.mid(first, end - first);
}

StyledText edgeTrimmed(StyledText &&text) {
    const auto [first, end] = unblankBounds(text.text());
    return std::move(text).mid(first, end - first);
}

std::optional<StyledText> importHTML(const HtmlBody &html) {
    return html.imported();
}

std::optional<StyledText> importHTML(const QString &html) {
    return importHTML(HtmlBody(html));
}

std::optional<StyledText> attributedString(const StyledText &text) {
    StyledText trimmed = edgeTrimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

void addLinks(StyledText &text, qsizetype start, qsizetype length) {
    const QList<DetectedLink> links = LinkDetector::detect(text.text(), start, length);
    if (links.isEmpty())
        return;
    // One pass over the runs, so a body full of links stays linear.
    QList<std::pair<qsizetype, qsizetype>> ranges;
    ranges.reserve(links.size());
    for (const DetectedLink &link : links)
        ranges.append({link.start, link.length});
    text.updateAttributesInRanges(ranges, [&](qsizetype range, StyledAttributes &attributes) {
        attributes.link = links.at(range).url;
        attributes.colour = StyledColourRole::link;
        attributes.underline = true;
    });
}

std::optional<StyledText> attributedNormalizedText(const QString &normalized) {
    if (normalized.isEmpty())
        return std::nullopt;
    StyledText styled(normalized, baseAttributes());
    addLinks(styled, 0, styled.length());
    return styled;
}

// One pass that splits where `blankLineExpression` matches and at every paragraph separator
// already in the text, without a match object or a piece per paragraph: a body of a million
// blank lines would otherwise spend most of its time allocating.
QString normalizedPlainText(const QString &text) {
    QString unified = BodyWhitespace::withPlainSpaces(BodyWhitespace::withUnixLineBreaks(text));
    unified.remove(QChar::ObjectReplacementCharacter);
    const QStringView view(unified);

    // Written in place: a body of a million short paragraphs would otherwise spend its time in
    // two calls to append per paragraph. Every separator written stands for a blank-line match of
    // at least two units or for one paragraph separator, so this is room enough.
    const QChar separator(paragraphSeparator);
    qsizetype nextSeparator = view.indexOf(separator);
    QString paragraphs(view.size() + (nextSeparator < 0 ? 0 : view.count(separator)),
                       Qt::Uninitialized);
    QChar *const out = paragraphs.data();
    qsizetype written = 0;
    const auto addParagraph = [&](qsizetype from, qsizetype to) {
        const QStringView piece = BodyWhitespace::trimmed(view.mid(from, to - from));
        if (piece.isEmpty())
            return;
        if (written > 0) {
            out[written++] = QLatin1Char('\n');
            out[written++] = QLatin1Char('\n');
        }
        std::copy(piece.begin(), piece.end(), out + written);
        written += piece.size();
    };
    qsizetype pieceStart = 0;
    qsizetype at = 0;
    while (at < view.size()) {
        if (nextSeparator >= 0 && nextSeparator < at)
            nextSeparator = view.indexOf(separator, at);
        const qsizetype lineFeed = BodyWhitespace::nextLineFeed(view, at);
        if (nextSeparator >= 0 && nextSeparator < lineFeed) {
            addParagraph(pieceStart, nextSeparator);
            pieceStart = at = nextSeparator + 1;
            continue;
        }
        if (lineFeed == view.size())
            break;
        at = lineFeed;
        // The expression matches from this line feed to the last line feed of the white space
        // that follows it, when there is another one.
        qsizetype lastBreak = at;
        for (qsizetype run = at + 1; run < view.size() && isExpressionSpace(view.at(run)); ++run) {
            if (view.at(run) == QLatin1Char('\n'))
                lastBreak = run;
        }
        if (lastBreak == at) {
            ++at;
            continue;
        }
        addParagraph(pieceStart, at);
        pieceStart = at = lastBreak + 1;
    }
    addParagraph(pieceStart, view.size());
    paragraphs.truncate(written);
    return paragraphs;
}

QString plainTextFromHTML(const HtmlBody &html) {
    return html.plainText();
}

QString plainTextFromHTML(const QString &html) {
    return plainTextFromHTML(HtmlBody(html));
}

namespace {

std::optional<StyledText> renderedHTML(const HtmlBody &htmlBody) {
    if (const auto imported = importHTML(htmlBody))
        return attributedString(*imported);
    return std::nullopt;
}

// What is shown when the HTML gives no text: the plain-text body, else the text read from the
// HTML.
StyledText renderedPlainText(const HtmlBody &htmlBody, const QString &normalizedPlainTextBody) {
    if (auto styled = attributedNormalizedText(normalizedPlainTextBody))
        return *styled;
    if (auto styled = attributedNormalizedText(htmlBody.normalizedPlainText()))
        return *styled;
    return {};
}

} // namespace

StyledText render(const HtmlBody &htmlBody, const QString &plainTextBody) {
    // The plain-text body is normalised only when the HTML gives nothing.
    if (auto styled = renderedHTML(htmlBody))
        return *styled;
    return renderedPlainText(htmlBody, normalizedPlainText(plainTextBody));
}

StyledText renderNormalized(const HtmlBody &htmlBody, const QString &normalizedPlainTextBody) {
    if (auto styled = renderedHTML(htmlBody))
        return *styled;
    return renderedPlainText(htmlBody, normalizedPlainTextBody);
}

StyledText render(const QString &htmlBody, const QString &plainTextBody) {
    return render(HtmlBody(htmlBody), plainTextBody);
}

} // namespace CleanMessageBodyRenderer

const QString &HtmlBody::plainText() const {
    if (!plainText_) {
        if (!isReadable()) {
            plainText_ = BodyWhitespace::trimmed(
                BodyWhitespace::withPlainSpaces(CleanMessageBodyRenderer::withoutTags(html_)));
        } else if (BodyWhitespace::isBlank(html_)) {
            // Markup of blanks alone reads as blanks.
            plainText_ = QString();
        } else {
            imported();
            QString text = *readText_;
            text.remove(QChar::ObjectReplacementCharacter);
            plainText_ = BodyWhitespace::trimmed(BodyWhitespace::withPlainSpaces(text));
        }
    }
    return *plainText_;
}

const QString &HtmlBody::normalizedPlainText() const {
    if (!normalizedPlainText_)
        normalizedPlainText_ = CleanMessageBodyRenderer::normalizedPlainText(plainText());
    return *normalizedPlainText_;
}

} // namespace kestrevale
