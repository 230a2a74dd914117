#pragma once

#include "workspace/reader/MessageTextView.h"

#include <QAccessibleWidget>
#include <QList>
#include <QMetaObject>

namespace kestrevale {

// A message body as screen readers see it: read-only text they can walk by character, word and
// line, whose links are its children, each a link they can reach, read (its text and target) and
// follow. The links are found in the laid-out document when first asked for and again after the
// text changed, never while keys are pressed.
class MessageTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    using Link = MessageTextView::LinkSpan;

    explicit MessageTextAccessible(MessageTextView *view);
    ~MessageTextAccessible() override;

    // Builds the interface for a message body; for Qt's list of interface factories.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // The links of the shown text, in reading order.
    const QList<Link> &links() const;
    // The link the keyboard is on, if any.
    int focusedLink() const;
    // Follows the link through the view, which opens only what mail may open.
    void followLink(int index);
    MessageTextView *view() const;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text kind) const override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    void forgetLinks();

    mutable bool linksKnown_ = false;
    mutable QList<Link> links_;
    mutable QList<QAccessible::Id> linkIDs_;
    QMetaObject::Connection contentsChanged_;
};

} // namespace kestrevale
