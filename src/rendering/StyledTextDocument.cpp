#include "rendering/StyledTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextLayout>

#include <algorithm>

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
    StyledTextWriter(text, document, look).writeSome(std::numeric_limits<qsizetype>::max());
}

StyledTextWriter::StyledTextWriter(StyledText text, QTextDocument &document, StyledTextLook look,
                                   qsizetype longestBlock)
    : text_(std::move(text)), document_(document), look_(std::move(look)),
      longestBlock_(std::max<qsizetype>(1, longestBlock)) {
    document_.clear();
    document_.setDefaultFont(look_.bodyFont);
    cursor_ = QTextCursor(&document_);
    cursor_.setBlockFormat(blockFormat(text_.attributesAt(0).paragraph));
    if (!text_.runs().isEmpty())
        format_ = characterFormat(text_.runs().first().attributes, look_);
}

bool StyledTextWriter::cutsWhereALineEnds(qsizetype end) {
    const qsizetype room = longestBlock_ - blockLength_;
    if (document_.textWidth() <= 0 || room <= 0)
        return false;
    const QString &content = text_.text();
    qsizetype limit = std::min(end, position_ + room);
    if (content.at(limit - 1).isHighSurrogate())
        --limit;
    if (limit <= position_)
        return false;
    // The block is filled to the limit and laid out, as the document lays out every piece
    // anyway; the text of its last line, which the paragraph's next words would have continued,
    // moves on to the next block. The block then ends where the paragraph laid out whole has a
    // line end, so the next block's lines fall where its lines would.
    const qsizetype written = blockLength_;
    cursor_.insertText(content.mid(position_, limit - position_), format_);
    cursor_.endEditBlock();
    const QTextBlock block = cursor_.block();
    document_.documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    const int lines = layout ? layout->lineCount() : 0;
    const qsizetype lastLine = lines > 1 ? layout->lineAt(lines - 1).textStart() : 0;
    cursor_.beginEditBlock();
    if (lastLine <= 0) {
        // One line: nothing wraps at this width. The block goes back to where it stood, to be
        // cut after a word.
        cursor_.setPosition(block.position() + int(written), QTextCursor::KeepAnchor);
        cursor_.removeSelectedText();
        return false;
    }
    cursor_.setPosition(block.position() + int(lastLine), QTextCursor::KeepAnchor);
    cursor_.removeSelectedText();
    blockLength_ += limit - position_;
    position_ = limit;
    rewindTo(position_ - (blockLength_ - lastLine));
    return true;
}

void StyledTextWriter::rewindTo(qsizetype position) {
    const QList<StyledRun> &runs = text_.runs();
    blockLength_ -= position_ - position;
    position_ = position;
    const qsizetype before = run_;
    while (run_ > 0 && runs.at(run_).start > position_)
        --run_;
    if (run_ != before)
        format_ = characterFormat(runs.at(run_).attributes, look_);
}

void StyledTextWriter::continueBlock() {
    // The piece before the cut keeps no space below, the one after indents no first line: the
    // paragraph reads as one.
    QTextBlockFormat before = cursor_.blockFormat();
    before.setBottomMargin(0);
    cursor_.setBlockFormat(before);
    QTextBlockFormat after = blockFormat(text_.attributesAt(position_).paragraph);
    after.setTopMargin(0);
    after.setTextIndent(0);
    after.setProperty(StyledTextDocument::continuesParagraphProperty, true);
    cursor_.insertBlock(after, format_);
    blockLength_ = 0;
}

bool StyledTextWriter::writeSome(qsizetype characters) {
    const qsizetype target = characters > std::numeric_limits<qsizetype>::max() - position_
                                 ? std::numeric_limits<qsizetype>::max()
                                 : position_ + characters;
    const QString &content = text_.text();
    const QList<StyledRun> &runs = text_.runs();
    // One change of the document, laid out once, per piece.
    cursor_.beginEditBlock();
    while (run_ < runs.size()) {
        const StyledRun &run = runs.at(run_);
        const auto isImage = [&run](QChar c) {
            return c == QChar::ObjectReplacementCharacter && run.attributes.image;
        };
        if (position_ >= run.end()) {
            if (++run_ < runs.size())
                format_ = characterFormat(runs.at(run_).attributes, look_);
            continue;
        }
        if (blockLength_ >= longestBlock_)
            continueBlock();
        // A piece ends where a block starts, before anything is written into it.
        if (position_ >= target && blockLength_ == 0)
            break;
        const QChar c = content.at(position_);
        if (c == QLatin1Char('\n')) {
            // A paragraph takes its layout from its first character.
            cursor_.insertBlock(blockFormat(text_.attributesAt(position_ + 1).paragraph), format_);
            blockLength_ = 0;
            ++position_;
            continue;
        }
        if (isImage(c)) {
            const QString name = QStringLiteral("styled-image:%1").arg(++imageNumber_);
            document_.addResource(QTextDocument::ImageResource, QUrl(name),
                                  run.attributes.image->image);
            QTextImageFormat image;
            image.merge(format_);
            image.setName(name);
            cursor_.insertImage(image);
            ++blockLength_;
            ++position_;
            continue;
        }
        // The stretch up to the next line break or image, read no further than the block has
        // room for.
        const qsizetype room = longestBlock_ - blockLength_;
        const qsizetype limit = room < run.end() - position_ ? position_ + room + 1 : run.end();
        qsizetype end = position_;
        while (end < limit && content.at(end) != QLatin1Char('\n') && !isImage(content.at(end)))
            ++end;
        const bool cuts = end - position_ > room;
        if (cuts && cutsWhereALineEnds(end)) {
            continueBlock();
            continue;
        }
        if (cuts) {
            // Cut after the last space in the final eighth of the block, else at the limit, never
            // inside a surrogate pair.
            qsizetype cut = position_ + room;
            const qsizetype lowest = std::max(position_ + 1, cut - longestBlock_ / 8);
            for (qsizetype at = cut; at >= lowest; --at) {
                if (content.at(at - 1).isSpace()) {
                    cut = at;
                    break;
                }
            }
            if (content.at(cut - 1).isHighSurrogate()) {
                if (cut - 1 > position_) {
                    --cut;
                } else if (blockLength_ > 0) {
                    // The pair starts the next block.
                    continueBlock();
                    continue;
                } else {
                    // A block of one unit holds the whole pair.
                    ++cut;
                }
            }
            end = cut;
        }
        cursor_.insertText(content.mid(position_, end - position_), format_);
        blockLength_ += end - position_;
        position_ = end;
        if (cuts)
            continueBlock();
    }
    cursor_.endEditBlock();
    return isDone();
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
