#include "rendering/StyledTextDocument.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

namespace kestrevale {

namespace {

QTextBlockFormat blockFormat(const StyledParagraphStyle &style) {
    QTextBlockFormat format;
    format.setAlignment(style.alignment);
    format.setLeftMargin(style.headIndent);
    format.setTextIndent(style.firstLineHeadIndent - style.headIndent);
    format.setRightMargin(style.tailIndent);
    format.setTopMargin(style.paragraphSpacingBefore);
    format.setBottomMargin(style.paragraphSpacing);
    format.setNonBreakableLines(!style.wrapsAtWords);
    if (style.lineSpacing > 0)
        format.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    else if (style.lineHeightMultiple > 0)
        format.setLineHeight(style.lineHeightMultiple * 100, QTextBlockFormat::ProportionalHeight);
    return format;
}

QTextCharFormat characterFormat(const StyledAttributes &attributes, const StyledTextLook &look) {
    QTextCharFormat format;
    QFont font = look.bodyFont;
    font.setWeight(attributes.bold ? QFont::DemiBold : QFont::Normal);
    font.setItalic(attributes.italic);
    format.setFont(font);
    format.setForeground(look.colour(attributes.colour));
    format.setProperty(StyledTextDocument::colourRoleProperty, static_cast<int>(attributes.colour));
    format.setFontUnderline(attributes.underline);
    if (attributes.link) {
        format.setAnchor(true);
        format.setAnchorHref(QString::fromUtf8(attributes.link->toEncoded()));
    }
    return format;
}

} // namespace

void StyledTextDocument::write(const StyledText &text, QTextDocument &document,
                               const StyledTextLook &look) {
    document.clear();
    document.setDefaultFont(look.bodyFont);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setBlockFormat(blockFormat(text.attributesAt(0).paragraph));

    int imageNumber = 0;
    const QString &content = text.text();
    for (const StyledRun &run : text.runs()) {
        const QTextCharFormat format = characterFormat(run.attributes, look);
        qsizetype position = run.start;
        while (position < run.end()) {
            const QChar c = content.at(position);
            if (c == QLatin1Char('\n')) {
                // A paragraph takes its layout from its first character.
                cursor.insertBlock(blockFormat(text.attributesAt(position + 1).paragraph), format);
                ++position;
                continue;
            }
            if (c == QChar::ObjectReplacementCharacter && run.attributes.image) {
                const QString name = QStringLiteral("styled-image:%1").arg(++imageNumber);
                document.addResource(QTextDocument::ImageResource, QUrl(name),
                                     run.attributes.image->image);
                QTextImageFormat image;
                image.merge(format);
                image.setName(name);
                cursor.insertImage(image);
                ++position;
                continue;
            }
            qsizetype end = position;
            while (end < run.end() && content.at(end) != QLatin1Char('\n') &&
                   !(content.at(end) == QChar::ObjectReplacementCharacter && run.attributes.image))
                ++end;
            cursor.insertText(content.mid(position, end - position), format);
            position = end;
        }
    }
    cursor.endEditBlock();
}

void StyledTextDocument::recolour(QTextDocument &document, const StyledTextLook &look) {
    // Ranges are collected first: changing a format while walking would split the fragments
    // under the walk.
    struct Change {
        int start;
        int end;
        QColor colour;
    };
    QList<Change> changes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(colourRoleProperty))
                continue;
            const auto role = static_cast<StyledColourRole>(format.intProperty(colourRoleProperty));
            const QColor colour = look.colour(role);
            if (format.foreground().color() == colour)
                continue;
            const int start = fragment.position();
            const int end = start + fragment.length();
            if (!changes.isEmpty() && changes.last().end == start &&
                changes.last().colour == colour)
                changes.last().end = end;
            else
                changes.append({start, end, colour});
        }
    }
    if (changes.isEmpty())
        return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const Change &change : changes) {
        cursor.setPosition(change.start);
        cursor.setPosition(change.end, QTextCursor::KeepAnchor);
        QTextCharFormat colour;
        colour.setForeground(change.colour);
        cursor.mergeCharFormat(colour);
    }
    cursor.endEditBlock();
}

} // namespace kestrevale
