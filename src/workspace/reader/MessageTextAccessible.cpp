/*
 * Exposes a message body view to assistive tools as read-only text whose links are child
 * interfaces. MessageTextAccessible answers text, selection and geometry queries through the
 * view's text cursor and its locked document. It caches the view's link spans on first use, beside
 * a parallel list holding the registered identifier of each link interface made so far, zero until
 * one is asked for. Each MessageLinkAccessible keeps only a guarded view pointer and an index, and
 * looks up its parent and its span on every call. A view that is gone, or a link list that shrank,
 * therefore makes it invalid rather than stale.
 */
#include "workspace/reader/MessageTextAccessible.h"

#include "rendering/LockedTextDocument.h"

#include <QPointer>
#include <QScrollArea>
#include <QTextCursor>

#include <algorithm>

namespace kestrevale {

namespace {

// One link of a message body: its text, where it points, and a press that follows it.
class MessageLinkAccessible final : public QAccessibleInterface,
                                    public QAccessibleHyperlinkInterface,
                                    public QAccessibleActionInterface {
public:
    MessageLinkAccessible(MessageTextView *view, int index) : view_(view), index_(index) {}

    // The index is checked against the current list because the parent finds its links anew after
    // each text change, and there may be fewer.
    bool isValid() const override { return body() && index_ < body()->links().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return body(); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name:
            return anchor();
        case QAccessible::Value:
        case QAccessible::Description:
            return anchorTarget();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        const MessageTextAccessible::Link &link = body()->links().at(index_);
        // Unions the box of each character in the half-open span, one layout query per character:
        // a link from 10 to 13 joins the boxes of characters 10, 11 and 12, across a line wrap as
        // well.
        QRect bounds = body()->characterRect(link.start);
        for (int offset = link.start + 1; offset < link.end; ++offset)
            bounds |= body()->characterRect(offset);
        return bounds;
    }

    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.linked = true;
        state.readOnly = true;
        // True only while the view has focus and its selection lies inside this link; see
        // focusedLink.
        state.focused = body()->focusedLink() == index_;
        if (!view_->isVisible())
            state.invisible = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::HyperlinkInterface)
            return static_cast<QAccessibleHyperlinkInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QString anchor() const override {
        if (!isValid())
            return {};
        const MessageTextAccessible::Link &link = body()->links().at(index_);
        return body()->text(link.start, link.end);
    }
    QString anchorTarget() const override {
        return isValid() ? body()->links().at(index_).target.toString() : QString();
    }
    int startIndex() const override { return isValid() ? body()->links().at(index_).start : -1; }
    int endIndex() const override { return isValid() ? body()->links().at(index_).end : -1; }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        if (name == pressAction() && isValid())
            body()->followLink(index_);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The cast relies on the factory building the interface of every MessageTextView; a destroyed
    // view leaves the guarded pointer null and the link without a parent.
    MessageTextAccessible *body() const {
        return view_ ? static_cast<MessageTextAccessible *>(
                           QAccessible::queryAccessibleInterface(view_.data()))
                     : nullptr;
    }

    QPointer<MessageTextView> view_;
    int index_;
};

} // namespace

// The connection's context is the view, so it ends with the view; the destructor breaks it too,
// because this interface can be deleted first.
MessageTextAccessible::MessageTextAccessible(MessageTextView *view) : QAccessibleWidget(view) {
    // The view's signal, not its document's: a long text replaced is written into a new document.
    contentsChanged_ =
        QObject::connect(view, &QTextEdit::textChanged, view, [this] { forgetLinks(); });
}

MessageTextAccessible::~MessageTextAccessible() {
    QObject::disconnect(contentsChanged_);
    forgetLinks();
}

// Matches the exact class name, so a subclass of MessageTextView gets no interface from here.
QAccessibleInterface *MessageTextAccessible::factory(const QString &className, QObject *object) {
    if (className != QLatin1String(MessageTextView::staticMetaObject.className()))
        return nullptr;
    return new MessageTextAccessible(static_cast<MessageTextView *>(object));
}

MessageTextView *MessageTextAccessible::view() const {
    return static_cast<MessageTextView *>(widget());
}

// Runs on every text change: the registered link interfaces are deleted and their identifiers
// dropped, and the next links() call reads the spans again from the view.
void MessageTextAccessible::forgetLinks() {
    linksKnown_ = false;
    links_.clear();
    for (const QAccessible::Id id : std::as_const(linkIDs_)) {
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    }
    linkIDs_.clear();
}

// Kept until the text changes. linkIDs_ is rebuilt with one zero per link, which child() relies on
// before it indexes that list.
const QList<MessageTextAccessible::Link> &MessageTextAccessible::links() const {
    if (linksKnown_)
        return links_;
    linksKnown_ = true;
    links_ = view()->linkSpans();
    linkIDs_ = QList<QAccessible::Id>(links_.size(), 0);
    return links_;
}

// A selection lying wholly inside a link counts as that link being focused, and the first such
// link wins. No focus, no selection or a selection crossing a link's edge gives -1.
int MessageTextAccessible::focusedLink() const {
    if (!view()->hasFocus())
        return -1;
    const QTextCursor cursor = view()->textCursor();
    if (!cursor.hasSelection())
        return -1;
    const QList<Link> &all = links();
    for (qsizetype index = 0; index < all.size(); ++index) {
        if (all[index].start <= cursor.selectionStart() && cursor.selectionEnd() <= all[index].end)
            return int(index);
    }
    return -1;
}

void MessageTextAccessible::followLink(int index) {
    if (index >= 0 && index < links().size())
        view()->followLink(links().at(index).target);
}

QAccessible::State MessageTextAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

int MessageTextAccessible::childCount() const {
    return int(links().size());
}

QAccessibleInterface *MessageTextAccessible::child(int index) const {
    if (index < 0 || index >= links().size())
        return nullptr;
    // links() was called just above, so there is a slot for this index; the reference stores a new
    // identifier in place. The interface is made once per link and lives in Qt's registry until
    // forgetLinks deletes it.
    QAccessible::Id &id = linkIDs_[index];
    if (!id)
        id = QAccessible::registerAccessibleInterface(new MessageLinkAccessible(view(), index));
    return QAccessible::accessibleInterface(id);
}

// Only links already registered can be passed in, so scanning the identifiers is enough and the
// spans are not read.
int MessageTextAccessible::indexOfChild(const QAccessibleInterface *child) const {
    for (qsizetype index = 0; index < linkIDs_.size(); ++index) {
        if (linkIDs_[index] && QAccessible::accessibleInterface(linkIDs_[index]) == child)
            return int(index);
    }
    return -1;
}

QAccessibleInterface *MessageTextAccessible::focusChild() const {
    const int link = focusedLink();
    return link >= 0 ? child(link) : nullptr;
}

// offsetAtPoint gives -1 outside the viewport, which lies in no link; each link covers its start
// up to, but not including, its end.
QAccessibleInterface *MessageTextAccessible::childAt(int x, int y) const {
    const int offset = offsetAtPoint(QPoint(x, y));
    const QList<Link> &all = links();
    for (qsizetype index = 0; index < all.size(); ++index) {
        if (all[index].start <= offset && offset < all[index].end)
            return child(int(index));
    }
    return nullptr;
}

void *MessageTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Only selection 0 exists; any other index, or no selection, reports the empty range 0 to 0.
void MessageTextAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    const QTextCursor cursor = view()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int MessageTextAccessible::selectionCount() const {
    return view()->textCursor().hasSelection() ? 1 : 0;
}

void MessageTextAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void MessageTextAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = view()->textCursor();
    cursor.clearSelection();
    view()->setTextCursor(cursor);
}

// Both offsets are clamped to 0 through characterCount. A start after the end still selects:
// setSelection(0, 9, 4) selects 4 to 9 with the cursor at 4.
void MessageTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    const int count = characterCount();
    QTextCursor cursor = view()->textCursor();
    cursor.setPosition(std::clamp(startOffset, 0, count));
    cursor.setPosition(std::clamp(endOffset, 0, count), QTextCursor::KeepAnchor);
    view()->setTextCursor(cursor);
}

int MessageTextAccessible::cursorPosition() const {
    return view()->textCursor().position();
}

void MessageTextAccessible::setCursorPosition(int position) {
    QTextCursor cursor = view()->textCursor();
    cursor.setPosition(std::clamp(position, 0, characterCount()));
    view()->setTextCursor(cursor);
}

// Declared so that the text(int, int) overload does not hide the widget's text(Text); it only
// forwards.
QString MessageTextAccessible::text(QAccessible::Text kind) const {
    return QAccessibleWidget::text(kind);
}

QString MessageTextAccessible::text(int startOffset, int endOffset) const {
    const int count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    // Clamping the end to no less than the start turns a reversed range into an empty string:
    // text(8, 3) reads 8 to 8.
    endOffset = std::clamp(endOffset, startOffset, count);
    QTextCursor cursor(&view()->lockedDocument());
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    // Paragraphs end in the separator a text cursor reports; readers expect line feeds.
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

int MessageTextAccessible::characterCount() const {
    // A text document counts a final paragraph separator that readers never see, hence one less;
    // an empty document gives 0.
    return std::max(0, view()->lockedDocument().characterCount() - 1);
}

QRect MessageTextAccessible::characterRect(int offset) const {
    if (offset < 0 || offset >= characterCount())
        return {};
    QTextCursor cursor(&view()->lockedDocument());
    cursor.setPosition(offset);
    const QRect caret = view()->cursorRect(cursor);
    cursor.setPosition(offset + 1);
    const QRect end = view()->cursorRect(cursor);
    // The width is the distance to the next caret on the same line, so carets at x 40 and 47 give
    // 7. Where the next caret is on another line, or the distance is not positive, the width is 1.
    const int width = end.top() == caret.top() ? std::max(1, end.left() - caret.left()) : 1;
    const QRect local(caret.left(), caret.top(), width, caret.height());
    // Assistive tools work in screen coordinates, so the viewport-local box is mapped to global.
    return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int MessageTextAccessible::offsetAtPoint(const QPoint &point) const {
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return view()->cursorForPosition(local).position();
}

void MessageTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The body never scrolls by itself: the reader's column is brought to the text.
    const QRect first = characterRect(startIndex);
    // An empty or reversed range uses the start character for both ends.
    const QRect last = characterRect(std::max(startIndex, endIndex - 1));
    for (QWidget *ancestor = view()->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(ancestor);
        if (!scroll || !scroll->widget())
            continue;
        const QRect span = first.united(last);
        const QPoint topLeft = scroll->widget()->mapFromGlobal(span.topLeft());
        // Aims at the span's vertical middle with half its height plus one as margin, so a span
        // that fits is shown whole.
        scroll->ensureVisible(topLeft.x(), topLeft.y() + span.height() / 2, 0,
                              span.height() / 2 + 1);
        return;
    }
}

// Reports no text attributes, as an empty range at the offset asked about.
QString MessageTextAccessible::attributes(int offset, int *startOffset, int *endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

} // namespace kestrevale
