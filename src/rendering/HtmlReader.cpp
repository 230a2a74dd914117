#include "rendering/HtmlReader.h"

#include "rendering/BodyWhitespace.h"
#include "rendering/LockedTextDocument.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextList>

namespace kestrevale {

namespace {

// Style sheets, document metadata and a base URL only ever point elsewhere; an unclosed tag runs
// to the end of the input, as a browser would swallow it.
const QRegularExpression &droppedTagExpression() {
    static const QRegularExpression expression(
        QStringLiteral(R"(<(?:link|meta|base)\b[^>]*+(?:>|\z))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

QString preparedSource(const QString &html) {
    QString source = BodyWhitespace::withUnixLineBreaks(html);
    source.remove(droppedTagExpression());
    return source;
}

// Line and paragraph separators inside a block, and the markers that open and close a table's
// frame, read as plain line breaks.
QString blockText(QString text) {
    for (QChar &c : text) {
        switch (c.unicode()) {
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
        case 0xFDD0: // start of a frame
        case 0xFDD1: // end of a frame
            c = QLatin1Char('\n');
            break;
        default:
            break;
        }
    }
    return text;
}

StyledParagraphStyle paragraphStyle(const QTextBlock &block, const QTextDocument &document) {
    const QTextBlockFormat format = block.blockFormat();
    qreal indent = format.leftMargin() + format.indent() * document.indentWidth();
    if (const QTextList *list = block.textList())
        indent += list->format().indent() * document.indentWidth();
    StyledParagraphStyle style;
    style.alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    style.headIndent = indent;
    style.firstLineHeadIndent = indent + format.textIndent();
    style.tailIndent = format.rightMargin();
    style.paragraphSpacingBefore = format.topMargin();
    style.paragraphSpacing = format.bottomMargin();
    return style;
}

QString listMarker(const QTextBlock &block) {
    const QTextList *list = block.textList();
    if (!list)
        return {};
    switch (list->format().style()) {
    case QTextListFormat::ListDisc:
        return QStringLiteral("\u2022 ");
    case QTextListFormat::ListCircle:
        return QStringLiteral("\u25E6 ");
    case QTextListFormat::ListSquare:
        return QStringLiteral("\u25AA ");
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return list->itemText(block) + QLatin1Char(' ');
    default:
        return {};
    }
}

StyledAttributes characterAttributes(const QTextCharFormat &format) {
    StyledAttributes attributes;
    attributes.bold = format.fontWeight() >= 600;
    attributes.italic = format.fontItalic();
    if (format.isAnchor()) {
        const QUrl target(format.anchorHref().trimmed(), QUrl::TolerantMode);
        if (HtmlReader::isAllowedLink(target))
            attributes.link = target;
    }
    return attributes;
}

} // namespace

bool HtmlReader::isAllowedLink(const QUrl &url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

StyledText HtmlReader::read(const QString &html) {
    LockedTextDocument document;
    document.setHtml(preparedSource(html));

    // At most a run per piece of text and per line break between blocks: counted first, so
    // that the runs of a long body are laid down once instead of moved at every growth.
    qsizetype pieces = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        pieces += 2;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            ++pieces;
    }
    StyledText result;
    result.reserve(pieces, document.characterCount());
    QHash<QString, std::optional<QImage>> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        StyledAttributes plain;
        plain.paragraph = paragraphStyle(block, document);
        if (block != document.begin())
            result.append(QStringLiteral("\n"), plain);
        result.append(listMarker(block), plain);

        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid())
                continue;
            const QTextCharFormat format = piece.charFormat();
            StyledAttributes attributes = characterAttributes(format);
            attributes.paragraph = plain.paragraph;
            if (format.isImageFormat()) {
                // An image the document cannot produce from the content itself is left out
                // rather than drawn as a broken placeholder.
                const QString name = format.toImageFormat().name();
                auto known = images.find(name);
                if (known == images.end()) {
                    const QVariant loaded =
                        document.resource(QTextDocument::ImageResource, QUrl(name));
                    known = images.insert(name, loaded.typeId() == QMetaType::QImage
                                                    ? std::optional(loaded.value<QImage>())
                                                    : std::nullopt);
                }
                if (!*known)
                    continue;
                attributes.image = StyledImage{**known};
                for (qsizetype count = 0; count < piece.length(); ++count)
                    result.append(QString(QChar::ObjectReplacementCharacter), attributes);
                continue;
            }
            result.append(blockText(piece.text()), attributes);
        }
    }
    return result;
}

} // namespace kestrevale
