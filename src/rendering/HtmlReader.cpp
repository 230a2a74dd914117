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

// Whether a tag the expression drops may start in the source: a "<" and one of its names, in
// the case folding the expression matches with. Most bodies hold none, and looking after each "<"
// costs far less than running the expression.
bool mayHoldDroppedTag(QStringView source) {
    for (qsizetype at = source.indexOf(QLatin1Char('<')); at >= 0;
         at = source.indexOf(QLatin1Char('<'), at + 1)) {
        // No character outside ASCII folds to "l", "m" or "b": most tags are passed over here.
        const char16_t first = at + 1 < source.size() ? source.at(at + 1).unicode() | 0x20 : 0;
        if (first != u'l' && first != u'm' && first != u'b')
            continue;
        const QStringView name = source.mid(at + 1, 4);
        for (const QStringView dropped : {u"link", u"meta", u"base"}) {
            if (name.compare(dropped, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

QString preparedSource(const QString &html) {
    QString source = BodyWhitespace::withUnixLineBreaks(html);
    if (mayHoldDroppedTag(source))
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

// The block's list, if any, is looked up once by the caller: the lookup finds the block's format
// again.
StyledParagraphStyle paragraphStyle(const QTextBlock &block, const QTextList *list,
                                    const QTextDocument &document) {
    const QTextBlockFormat format = block.blockFormat();
    qreal indent = format.leftMargin() + format.indent() * document.indentWidth();
    if (list)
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

QString listMarker(const QTextBlock &block, const QTextList *list) {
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

namespace {

// The places being followed through a reading, each as a character of its own put into the HTML
// just before the place: a noncharacter past the two a document uses for a table's frame, which
// the body does not hold. A character before a tag lands where the tag's first text will follow,
// and leaves every other character and format of the document as it was.
class PlaceMarks {
public:
    static std::optional<PlaceMarks> choose(const QString &html, qsizetype count) {
        PlaceMarks marks;
        for (char16_t unit = 0xFDD2; unit <= 0xFDEF && marks.units_.size() < count; ++unit) {
            if (!html.contains(QChar(unit)))
                marks.units_.append(unit);
        }
        if (marks.units_.size() < count)
            return std::nullopt;
        marks.offsets_ = QList<qsizetype>(count, -1);
        return marks;
    }

    QString marked(const QString &html, const QList<qsizetype> &places) const {
        QString source;
        source.reserve(html.size() + places.size());
        qsizetype cursor = 0;
        for (qsizetype index = 0; index < places.size(); ++index) {
            source.append(QStringView(html).mid(cursor, places.at(index) - cursor));
            source.append(QChar(units_.at(index)));
            cursor = places.at(index);
        }
        source.append(QStringView(html).mid(cursor));
        return source;
    }

    // Whether the block holds nothing but marks: the block a mark between two blocks makes of its
    // own, which is left out of the text.
    bool takeMarkOnlyBlock(const QTextBlock &block, qsizetype at) {
        if (block.length() - 1 > units_.size())
            return false;
        const QString text = block.text();
        if (text.isEmpty())
            return false;
        for (const QChar c : text) {
            if (indexOf(c) < 0)
                return false;
        }
        // A list item's first block carries the item: without the mark, the block after it
        // would have.
        if (block.textList())
            broken_ = true;
        for (const QChar c : text)
            found(indexOf(c), at);
        return true;
    }

    // Removes the marks from a piece of text that starts at `at` of the reading.
    void take(QString &text, qsizetype at) {
        qsizetype kept = 0;
        for (qsizetype index = 0; index < text.size(); ++index) {
            const QChar c = text.at(index);
            if (const int mark = indexOf(c); mark >= 0) {
                found(mark, at + kept);
                continue;
            }
            if (kept != index)
                text[kept] = c;
            ++kept;
        }
        text.truncate(kept);
    }

    // Every place's offset, when each was found once and nothing else was disturbed.
    std::optional<QList<qsizetype>> offsets() const {
        if (broken_ || offsets_.contains(-1))
            return std::nullopt;
        return offsets_;
    }

private:
    int indexOf(QChar c) const {
        const char16_t unit = c.unicode();
        if (unit < 0xFDD2 || unit > 0xFDEF)
            return -1;
        return int(units_.indexOf(unit));
    }

    void found(int mark, qsizetype at) {
        if (offsets_.at(mark) >= 0)
            broken_ = true;
        offsets_[mark] = at;
    }

    QList<char16_t> units_;
    QList<qsizetype> offsets_;
    bool broken_ = false;
};

StyledText readDocument(const QTextDocument &document, PlaceMarks *marks) {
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
    bool firstBlock = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (marks && marks->takeMarkOnlyBlock(block, result.length()))
            continue;
        const QTextList *list = block.textList();
        StyledAttributes plain;
        plain.paragraph = paragraphStyle(block, list, document);
        if (!firstBlock)
            result.append(QStringLiteral("\n"), plain);
        firstBlock = false;
        result.append(listMarker(block, list), plain);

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
            QString text = blockText(piece.text());
            if (marks)
                marks->take(text, result.length());
            result.append(text, attributes);
        }
    }
    return result;
}

} // namespace

StyledText HtmlReader::read(const QString &html) {
    LockedTextDocument document;
    document.setHtml(preparedSource(html));
    return readDocument(document, nullptr);
}

std::optional<HtmlReader::MarkedReading> HtmlReader::readMarked(const QString &html,
                                                                const QList<qsizetype> &places) {
    auto marks = PlaceMarks::choose(html, places.size());
    if (!marks)
        return std::nullopt;
    LockedTextDocument document;
    document.setHtml(preparedSource(marks->marked(html, places)));
    StyledText text = readDocument(document, &*marks);
    auto offsets = marks->offsets();
    if (!offsets)
        return std::nullopt;
    return MarkedReading{std::move(text), std::move(*offsets)};
}

} // namespace kestrevale
