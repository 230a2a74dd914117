#include "rendering/CleanMessageBodyRenderer.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "rendering/BodyWhitespace.h"
#include "rendering/HtmlReader.h"
#include "rendering/HtmlReadingBounds.h"
#include "rendering/LinkDetector.h"

namespace kestrevale {

bool HtmlBody::isReadable() const {
    if (!readable_)
        readable_ = HtmlReadingBounds::admits(html_);
    return *readable_;
}

const StyledText &HtmlBody::read() const {
    if (!read_)
        read_ = HtmlReader::read(html_);
    return *read_;
}

namespace CleanMessageBodyRenderer {

namespace {
constexpr char16_t paragraphSeparator = 0x2029;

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
    restyled.image = attributes.image;
    if (attributes.link) {
        restyled.link = attributes.link;
        restyled.colour = StyledColourRole::link;
        restyled.underline = true;
    }
    attributes = restyled;
}

StyledText edgeTrimmed(const StyledText &text) {
    const QString &content = text.text();
    qsizetype first = 0;
    while (first < content.size() && BodyWhitespace::contains(content.at(first)))
        ++first;
    if (first == content.size())
        return {};
    qsizetype last = content.size() - 1;
    while (last > first && BodyWhitespace::contains(content.at(last)))
        --last;
    return text.mid(first, last - first + 1);
}

std::optional<StyledText> importHTML(const HtmlBody &html) {
    if (BodyWhitespace::isBlank(html.html()) || !html.isReadable())
        return std::nullopt;
    StyledText restyled = html.read();
    restyled.updateAttributes(0, restyled.length(), restyleRun);
    return edgeTrimmed(restyled);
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
    // One pass over the text, so a body full of links stays linear.
    StyledText linked;
    qsizetype cursor = 0;
    for (const DetectedLink &link : links) {
        linked.append(text.mid(cursor, link.start - cursor));
        StyledText piece = text.mid(link.start, link.length);
        piece.updateAttributes(0, piece.length(), [&](StyledAttributes &attributes) {
            attributes.link = link.url;
            attributes.colour = StyledColourRole::link;
            attributes.underline = true;
        });
        linked.append(piece);
        cursor = link.start + link.length;
    }
    linked.append(text.mid(cursor));
    text = std::move(linked);
}

std::optional<StyledText> attributedPlainText(const QString &text) {
    const QString normalized = normalizedPlainText(text);
    if (normalized.isEmpty())
        return std::nullopt;
    StyledText styled(normalized, baseAttributes());
    addLinks(styled, 0, styled.length());
    return styled;
}

QString normalizedPlainText(const QString &text) {
    QString unified = BodyWhitespace::withPlainSpaces(BodyWhitespace::withUnixLineBreaks(text));
    unified.remove(QChar::ObjectReplacementCharacter);
    unified.replace(blankLineExpression(), QString(QChar(paragraphSeparator)));

    QStringList paragraphs;
    for (const QString &piece : unified.split(QChar(paragraphSeparator))) {
        QString trimmed = BodyWhitespace::trimmed(piece);
        if (!trimmed.isEmpty())
            paragraphs.append(std::move(trimmed));
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString plainTextFromHTML(const HtmlBody &html) {
    if (!html.isReadable())
        return BodyWhitespace::trimmed(BodyWhitespace::withPlainSpaces(withoutTags(html.html())));
    QString text = html.read().text();
    text.remove(QChar::ObjectReplacementCharacter);
    return BodyWhitespace::trimmed(BodyWhitespace::withPlainSpaces(text));
}

QString plainTextFromHTML(const QString &html) {
    return plainTextFromHTML(HtmlBody(html));
}

StyledText render(const HtmlBody &htmlBody, const QString &plainTextBody) {
    if (const auto imported = importHTML(htmlBody)) {
        if (auto styled = attributedString(*imported))
            return *styled;
    }
    if (auto styled = attributedPlainText(plainTextBody))
        return *styled;
    if (auto styled = attributedPlainText(plainTextFromHTML(htmlBody)))
        return *styled;
    return {};
}

StyledText render(const QString &htmlBody, const QString &plainTextBody) {
    return render(HtmlBody(htmlBody), plainTextBody);
}

} // namespace CleanMessageBodyRenderer

} // namespace kestrevale
