#include "rendering/HtmlReadingBounds.h"

#include "rendering/ImageTagScanner.h"

#include <QHash>
#include <QStringView>

#include <vector>

namespace kestrevale {

namespace {

bool isVoidElement(const QString &name) {
    static const QStringList names{
        QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),
        QStringLiteral("col"),   QStringLiteral("embed"), QStringLiteral("hr"),
        QStringLiteral("img"),   QStringLiteral("input"), QStringLiteral("link"),
        QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),
    };
    return names.contains(name);
}

bool isBlockElement(const QString &name) {
    static const QStringList names{
        QStringLiteral("address"), QStringLiteral("blockquote"), QStringLiteral("body"),
        QStringLiteral("caption"), QStringLiteral("center"),     QStringLiteral("dd"),
        QStringLiteral("div"),     QStringLiteral("dl"),         QStringLiteral("dt"),
        QStringLiteral("h1"),      QStringLiteral("h2"),         QStringLiteral("h3"),
        QStringLiteral("h4"),      QStringLiteral("h5"),         QStringLiteral("h6"),
        QStringLiteral("html"),    QStringLiteral("li"),         QStringLiteral("ol"),
        QStringLiteral("p"),       QStringLiteral("pre"),        QStringLiteral("table"),
        QStringLiteral("tbody"),   QStringLiteral("td"),         QStringLiteral("tfoot"),
        QStringLiteral("th"),      QStringLiteral("thead"),      QStringLiteral("tr"),
        QStringLiteral("ul"),
    };
    return names.contains(name);
}

// Elements the import places only inside certain others: it climbs to the nearest of those, or,
// when none is open, to the top of the document (cells and rows get a table of their own
// instead).
QStringList allowedParents(const QString &name) {
    if (name == QLatin1String("td") || name == QLatin1String("th"))
        return {QStringLiteral("tr")};
    if (name == QLatin1String("tr"))
        return {QStringLiteral("table"), QStringLiteral("thead"), QStringLiteral("tbody"),
                QStringLiteral("tfoot")};
    if (name == QLatin1String("thead") || name == QLatin1String("tbody") ||
        name == QLatin1String("tfoot") || name == QLatin1String("caption"))
        return {QStringLiteral("table")};
    if (name == QLatin1String("dt"))
        return {QStringLiteral("dl")};
    if (name == QLatin1String("dd"))
        return {QStringLiteral("dl"), QStringLiteral("dt")};
    return {};
}

// The elements open at a point of the document, as the text document's import nests them:
// - a paragraph closes the paragraph it would sit in when only inline elements come between;
// - a paragraph or list item directly inside another of its kind closes that one;
// - cells, rows and the parts of tables and definition lists climb to their own container, and a
//   cell or row without one gets an implicit table (and row);
// - a closing tag closes everything up to the element it names and is ignored when none is open.
// Wherever the import's rules are not followed exactly, elements are counted rather than
// ignored, so the count errs towards deeper.
class OpenElements {
public:
    qsizetype depth() const { return qsizetype(stack_.size()); }

    void open(const QString &name) {
        if (name == QLatin1String("p"))
            closeParagraphAcrossInlineElements();
        if ((name == QLatin1String("p") || name == QLatin1String("li")) && !stack_.empty() &&
            stack_.back() == name)
            pop();
        const QStringList parents = allowedParents(name);
        if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (!anyOpen(parents)) {
                push(QStringLiteral("table"));
                push(QStringLiteral("tr"));
            }
        } else if (name == QLatin1String("tr") && !anyOpen(parents)) {
            push(QStringLiteral("table"));
        }
        if (!parents.isEmpty()) {
            const bool containerOpen = anyOpen(parents);
            while (!stack_.empty() && !(containerOpen && parents.contains(stack_.back())))
                pop();
        }
        push(name);
    }

    void close(const QString &name) {
        if (counts_.value(name) == 0)
            return;
        while (stack_.back() != name)
            pop();
        pop();
    }

private:
    bool anyOpen(const QStringList &names) const {
        for (const QString &name : names) {
            if (counts_.value(name) > 0)
                return true;
        }
        return false;
    }

    // Depth is bounded before this walks far: it looks at the open elements down to the first
    // block.
    void closeParagraphAcrossInlineElements() {
        qsizetype index = depth() - 1;
        while (index >= 0 && !isBlockElement(stack_.at(size_t(index))))
            --index;
        if (index < 0 || stack_.at(size_t(index)) != QLatin1String("p"))
            return;
        while (depth() > index)
            pop();
    }

    void push(const QString &name) {
        stack_.push_back(name);
        ++counts_[name];
    }

    void pop() {
        --counts_[stack_.back()];
        stack_.pop_back();
    }

    std::vector<QString> stack_;
    QHash<QString, qsizetype> counts_;
};

bool isTagSpace(QChar c) {
    return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0D);
}

bool isQuote(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

struct TagEnd {
    // The closing ">", or the end of the HTML for a tag that never closes.
    qsizetype position = 0;
    bool selfClosing = false;
};

// Where a tag's attributes end. A quote that starts an attribute's name or value opens a stretch
// that a ">" does not end; a quote inside a word is an ordinary character.
TagEnd tagEnd(QStringView html, qsizetype from) {
    qsizetype at = from;
    while (at < html.size()) {
        const QChar c = html.at(at);
        if (c == QLatin1Char('>'))
            return {at, false};
        if (c == QLatin1Char('/') && at + 1 < html.size() && html.at(at + 1) == QLatin1Char('>'))
            return {at + 1, true};
        const bool startsWord =
            at == from || isTagSpace(html.at(at - 1)) || html.at(at - 1) == QLatin1Char('=');
        if (isQuote(c) && startsWord) {
            const qsizetype closing = html.indexOf(c, at + 1);
            if (closing < 0)
                return {html.size(), false};
            at = closing + 1;
            continue;
        }
        ++at;
    }
    return {html.size(), false};
}

qsizetype lengthWithoutDataImages(const QString &html) {
    qsizetype length = html.size();
    for (const ImageTagMatch &tag : ImageTagScanner::matches(html)) {
        if (QStringView(html)
                .mid(tag.sourceStart, tag.sourceLength)
                .trimmed()
                .startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
            length -= tag.sourceLength;
    }
    return length;
}

bool nestsWithinBounds(QStringView html) {
    OpenElements open;
    qsizetype work = 0;
    qsizetype at = 0;
    while ((at = html.indexOf(QLatin1Char('<'), at)) >= 0) {
        if (html.mid(at).startsWith(QLatin1String("<!--"))) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), at + 4);
            at = end < 0 ? html.size() : end + 3;
            continue;
        }
        const bool closing = at + 1 < html.size() && html.at(at + 1) == QLatin1Char('/');
        const qsizetype nameStart = at + 1 + (closing ? 1 : 0);
        if (nameStart >= html.size() || !html.at(nameStart).isLetter()) {
            ++at; // a "<" of the text, a declaration or a processing instruction
            continue;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < html.size() && !isTagSpace(html.at(nameEnd)) &&
               html.at(nameEnd) != QLatin1Char('>') && html.at(nameEnd) != QLatin1Char('/'))
            ++nameEnd;
        const QString name = html.mid(nameStart, nameEnd - nameStart).toString().toLower();
        const TagEnd end = tagEnd(html, nameEnd);
        at = end.position + 1;

        if (closing) {
            open.close(name);
            continue;
        }
        if (isVoidElement(name) || end.selfClosing)
            continue;
        open.open(name);
        work += open.depth();
        if (open.depth() > HtmlReadingBounds::maximumDepth ||
            work > HtmlReadingBounds::maximumNestingWork)
            return false;
    }
    return true;
}

} // namespace

bool HtmlReadingBounds::admits(const QString &html) {
    if (html.size() > maximumLength && lengthWithoutDataImages(html) > maximumLength)
        return false;
    return nestsWithinBounds(html);
}

} // namespace kestrevale
