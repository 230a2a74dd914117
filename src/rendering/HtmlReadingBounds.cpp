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

// Elements the import places only inside certain others: it climbs to the nearest of those, or
// to the top of the document when none is open.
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

// The elements open at a point of the document, as the import nests them: a paragraph or list
// item directly inside another of its kind closes that one, a closing tag closes everything up to
// the element it names and is ignored when none is open.
class OpenElements {
public:
    qsizetype depth() const { return qsizetype(stack_.size()); }

    void open(const QString &name) {
        if ((name == QLatin1String("p") || name == QLatin1String("li")) && !stack_.empty() &&
            stack_.back() == name)
            pop();
        const QStringList parents = allowedParents(name);
        if (!parents.isEmpty()) {
            bool anyOpen = false;
            for (const QString &parent : parents)
                anyOpen = anyOpen || counts_.value(parent) > 0;
            while (!stack_.empty() && !(anyOpen && parents.contains(stack_.back())))
                pop();
        }
        stack_.push_back(name);
        ++counts_[name];
    }

    void close(const QString &name) {
        if (counts_.value(name) == 0)
            return;
        while (stack_.back() != name)
            pop();
        pop();
    }

private:
    void pop() {
        --counts_[stack_.back()];
        stack_.pop_back();
    }

    std::vector<QString> stack_;
    QHash<QString, qsizetype> counts_;
};

bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char(':') || c == QLatin1Char('-') ||
           c == QLatin1Char('_');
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
        qsizetype nameEnd = nameStart;
        while (nameEnd < html.size() && isNameCharacter(html.at(nameEnd)))
            ++nameEnd;
        if (nameEnd == nameStart || !html.at(nameStart).isLetter()) {
            ++at; // a "<" of the text, a declaration or a processing instruction
            continue;
        }
        qsizetype tagEnd = html.indexOf(QLatin1Char('>'), nameEnd);
        if (tagEnd < 0)
            tagEnd = html.size();
        const QString name = html.mid(nameStart, nameEnd - nameStart).toString().toLower();
        at = tagEnd + 1;

        if (closing) {
            open.close(name);
            continue;
        }
        if (isVoidElement(name) || html.at(tagEnd - 1) == QLatin1Char('/'))
            continue;
        open.open(name);
        work += open.depth();
        if (open.depth() > HtmlReadingBounds::maximumDepth ||
            work > HtmlReadingBounds::maximumNestingWork)
            return false;
        // Style sheets and scripts are text up to their closing tag.
        if (name == QLatin1String("style") || name == QLatin1String("script")) {
            const qsizetype end =
                html.indexOf(QStringLiteral("</") + name, at, Qt::CaseInsensitive);
            if (end < 0)
                break;
            at = end;
        }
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
