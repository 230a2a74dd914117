#include "rendering/HtmlReadingBounds.h"

#include "rendering/AsciiCase.h"
#include "rendering/ImageTagScanner.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrevale {

namespace {

// Element names of HTML, sorted: every name the nesting rules speak of and the ones mail uses.
constexpr std::array<std::u16string_view, 111> knownNames{
    u"a",          u"abbr",       u"acronym", u"address",  u"area",   u"article", u"aside",
    u"audio",      u"b",          u"base",    u"basefont", u"bdi",    u"bdo",     u"big",
    u"blockquote", u"body",       u"br",      u"button",   u"canvas", u"caption", u"center",
    u"cite",       u"code",       u"col",     u"colgroup", u"dd",     u"del",     u"details",
    u"dfn",        u"dir",        u"div",     u"dl",       u"dt",     u"em",      u"embed",
    u"fieldset",   u"figcaption", u"figure",  u"font",     u"footer", u"form",    u"frame",
    u"frameset",   u"h1",         u"h2",      u"h3",       u"h4",     u"h5",      u"h6",
    u"head",       u"header",     u"hr",      u"html",     u"i",      u"iframe",  u"img",
    u"input",      u"ins",        u"kbd",     u"label",    u"legend", u"li",      u"link",
    u"main",       u"map",        u"mark",    u"menu",     u"meta",   u"nav",     u"nobr",
    u"noscript",   u"object",     u"ol",      u"optgroup", u"option", u"p",       u"param",
    u"picture",    u"pre",        u"q",       u"s",        u"samp",   u"script",  u"section",
    u"select",     u"small",      u"source",  u"span",     u"strike", u"strong",  u"style",
    u"sub",        u"summary",    u"sup",     u"table",    u"tbody",  u"td",      u"textarea",
    u"tfoot",      u"th",         u"thead",   u"time",     u"title",  u"tr",      u"track",
    u"tt",         u"u",          u"ul",      u"var",      u"video",  u"wbr"};

static_assert(std::is_sorted(knownNames.begin(), knownNames.end()));

constexpr std::array<std::u16string_view, 14> voidNames{
    u"area",  u"base", u"br",   u"col",   u"embed",  u"hr",    u"img",
    u"input", u"link", u"meta", u"param", u"source", u"track", u"wbr"};

constexpr std::array<std::u16string_view, 28> blockNames{
    u"address", u"blockquote", u"body",  u"caption", u"center", u"dd",  u"div",
    u"dl",      u"dt",         u"h1",    u"h2",      u"h3",     u"h4",  u"h5",
    u"h6",      u"html",       u"li",    u"ol",      u"p",      u"pre", u"table",
    u"tbody",   u"td",         u"tfoot", u"th",      u"thead",  u"tr",  u"ul"};

constexpr int knownID(std::u16string_view name) {
    for (size_t index = 0; index < knownNames.size(); ++index) {
        if (knownNames[index] == name)
            return int(index);
    }
    return -1;
}

template <size_t size>
constexpr std::array<bool, knownNames.size()>
knownOnes(const std::array<std::u16string_view, size> &names) {
    std::array<bool, knownNames.size()> marked{};
    for (const std::u16string_view name : names)
        marked[size_t(knownID(name))] = true;
    return marked;
}

constexpr bool allKnown(const auto &names) {
    for (const std::u16string_view name : names) {
        if (knownID(name) < 0)
            return false;
    }
    return true;
}

// Void and block elements are all known names: any other name is neither.
static_assert(allKnown(voidNames) && allKnown(blockNames));
constexpr std::array<bool, knownNames.size()> knownVoid = knownOnes(voidNames);
constexpr std::array<bool, knownNames.size()> knownBlock = knownOnes(blockNames);

// The element names of one body, each a small number, so that following the nesting makes no
// string per element: a body holds thousands of elements of a few dozen names. Known names have
// fixed numbers; any other is numbered as it first appears.
class ElementNames {
public:
    static constexpr int p = knownID(u"p");
    static constexpr int li = knownID(u"li");
    static constexpr int td = knownID(u"td");
    static constexpr int th = knownID(u"th");
    static constexpr int tr = knownID(u"tr");
    static constexpr int table = knownID(u"table");
    static constexpr int thead = knownID(u"thead");
    static constexpr int tbody = knownID(u"tbody");
    static constexpr int tfoot = knownID(u"tfoot");
    static constexpr int caption = knownID(u"caption");
    static constexpr int dt = knownID(u"dt");
    static constexpr int dl = knownID(u"dl");
    static constexpr int dd = knownID(u"dd");

    // The number of a tag's name, lowered as `QString::toLower` lowers it.
    int idOf(QStringView name) {
        lowered_.clear();
        for (const QChar c : name) {
            if (c.unicode() >= 0x80) {
                const QString full = name.toString().toLower();
                lowered_.assign(reinterpret_cast<const char16_t *>(full.utf16()),
                                size_t(full.size()));
                break;
            }
            lowered_.push_back(asciiLower(c.unicode()));
        }
        const auto known =
            std::lower_bound(knownNames.begin(), knownNames.end(), std::u16string_view(lowered_));
        if (known != knownNames.end() && *known == lowered_)
            return int(known - knownNames.begin());
        if (const auto found = others_.find(lowered_); found != others_.end())
            return found->second;
        const int id = int(count());
        others_.emplace(lowered_, id);
        return id;
    }

    bool isVoid(int id) const { return size_t(id) < knownNames.size() && knownVoid[size_t(id)]; }
    bool isBlock(int id) const { return size_t(id) < knownNames.size() && knownBlock[size_t(id)]; }
    qsizetype count() const { return qsizetype(knownNames.size() + others_.size()); }

private:
    std::u16string lowered_;
    std::unordered_map<std::u16string, int> others_;
};

static_assert(ElementNames::p >= 0 && ElementNames::li >= 0 && ElementNames::td >= 0 &&
              ElementNames::th >= 0 && ElementNames::tr >= 0 && ElementNames::table >= 0 &&
              ElementNames::thead >= 0 && ElementNames::tbody >= 0 && ElementNames::tfoot >= 0 &&
              ElementNames::caption >= 0 && ElementNames::dt >= 0 && ElementNames::dl >= 0 &&
              ElementNames::dd >= 0);

using Names = ElementNames;

// Elements the import places only inside certain others: it climbs to the nearest of those, or,
// when none is open, to the top of the document (cells and rows get a table of their own
// instead).
std::span<const int> allowedParents(int name) {
    static constexpr std::array row{Names::tr};
    static constexpr std::array tableParts{Names::table, Names::thead, Names::tbody, Names::tfoot};
    static constexpr std::array table{Names::table};
    static constexpr std::array list{Names::dl};
    static constexpr std::array listOrTerm{Names::dl, Names::dt};
    switch (name) {
    case Names::td:
    case Names::th:
        return row;
    case Names::tr:
        return tableParts;
    case Names::thead:
    case Names::tbody:
    case Names::tfoot:
    case Names::caption:
        return table;
    case Names::dt:
        return list;
    case Names::dd:
        return listOrTerm;
    default:
        return {};
    }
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
    explicit OpenElements(const ElementNames &names) : names_(names) {}

    qsizetype depth() const { return qsizetype(stack_.size()); }

    void open(int name) {
        if (name == Names::p)
            closeParagraphAcrossInlineElements();
        if ((name == Names::p || name == Names::li) && !stack_.empty() && stack_.back() == name)
            pop();
        const std::span<const int> parents = allowedParents(name);
        if (name == Names::td || name == Names::th) {
            if (!anyOpen(parents)) {
                push(Names::table);
                push(Names::tr);
            }
        } else if (name == Names::tr && !anyOpen(parents)) {
            push(Names::table);
        }
        if (!parents.empty()) {
            const bool containerOpen = anyOpen(parents);
            while (!stack_.empty() && !(containerOpen && std::find(parents.begin(), parents.end(),
                                                                   stack_.back()) != parents.end()))
                pop();
        }
        push(name);
    }

    void close(int name) {
        if (countOf(name) == 0)
            return;
        while (stack_.back() != name)
            pop();
        pop();
    }

private:
    qsizetype countOf(int name) const {
        return size_t(name) < counts_.size() ? counts_[size_t(name)] : 0;
    }

    bool anyOpen(std::span<const int> names) const {
        for (const int name : names) {
            if (countOf(name) > 0)
                return true;
        }
        return false;
    }

    // Depth is bounded before this walks far: it looks at the open elements down to the first
    // block.
    void closeParagraphAcrossInlineElements() {
        qsizetype index = depth() - 1;
        while (index >= 0 && !names_.isBlock(stack_.at(size_t(index))))
            --index;
        if (index < 0 || stack_.at(size_t(index)) != Names::p)
            return;
        while (depth() > index)
            pop();
    }

    void push(int name) {
        stack_.push_back(name);
        if (size_t(name) >= counts_.size())
            counts_.resize(size_t(names_.count()), 0);
        ++counts_[size_t(name)];
    }

    void pop() {
        --counts_[size_t(stack_.back())];
        stack_.pop_back();
    }

    const ElementNames &names_;
    std::vector<int> stack_;
    std::vector<qsizetype> counts_;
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
    ElementNames names;
    OpenElements open(names);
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
        const int name = names.idOf(html.mid(nameStart, nameEnd - nameStart));
        const TagEnd end = tagEnd(html, nameEnd);
        at = end.position + 1;

        if (closing) {
            open.close(name);
            continue;
        }
        if (names.isVoid(name) || end.selfClosing)
            continue;
        open.open(name);
        work += open.depth();
        if (open.depth() > HtmlReadingBounds::maximumDepth ||
            work > HtmlReadingBounds::maximumNestingWork)
            return false;
    }
    return true;
}

// Every element starts at a "<" of its own and opens at most three, with the table and row that a
// cell implies: `tags` of them nest at most 3 × tags deep and add at most 3 × tags × tags of
// work. The most tags that stay within both bounds whatever they are.
constexpr qsizetype tagsThatNeverReachTheBounds() {
    qsizetype tags = 0;
    while (3 * (tags + 1) <= HtmlReadingBounds::maximumDepth &&
           3 * (tags + 1) * (tags + 1) <= HtmlReadingBounds::maximumNestingWork)
        ++tags;
    return tags;
}

// Whether the HTML holds so few tags that it cannot nest past the bounds: most replies and short
// messages, which then need no walk through their elements.
bool holdsTooFewTagsToReachTheBounds(QStringView html) {
    // Worked out once, by the compiler, not at every "<".
    constexpr qsizetype fewEnough = tagsThatNeverReachTheBounds();
    qsizetype tags = 0;
    for (qsizetype at = html.indexOf(QLatin1Char('<')); at >= 0;
         at = html.indexOf(QLatin1Char('<'), at + 1)) {
        if (++tags > fewEnough)
            return false;
    }
    return true;
}

} // namespace

bool HtmlReadingBounds::admits(const QString &html) {
    if (html.size() > maximumLength && lengthWithoutDataImages(html) > maximumLength)
        return false;
    return holdsTooFewTagsToReachTheBounds(html) || nestsWithinBounds(html);
}

} // namespace kestrevale
