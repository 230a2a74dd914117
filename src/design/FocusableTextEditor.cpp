#include "design/FocusableTextEditor.h"

#include "design/AppPalette.h"

#include <QKeyEvent>
#include <QTextDocument>

namespace kestrevale {

FocusableTextEditor::FocusableTextEditor(QWidget *parent) : QPlainTextEdit(parent) {
    // The views that embed the editor draw its chrome and any scrollers.
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    document()->setDocumentMargin(0);
    // Tab moves on to the next control, as it does in every other field; a typed tab character
    // has no place in mail.
    setTabChangesFocus(true);

    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = toPlainText();
        if (binding_.value() != text)
            binding_.write(text);
    });
}

FocusableTextEditor::~FocusableTextEditor() {
    input_.unregisterOwner(this);
}

void FocusableTextEditor::setFocusCoordinator(WindowFocusCoordinator *coordinator) {
    input_.setCoordinator(coordinator);
}

void FocusableTextEditor::setOnFocusChange(std::function<void(bool)> callback) {
    input_.setOnFocusChange(std::move(callback));
}

void FocusableTextEditor::setLocked(bool locked) {
    if (locked == isLocked())
        return;
    setReadOnly(locked);
    // The caret stays where it was and still moves: the keyboard is still here.
    if (locked)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Read-only, Qt counts the editor as one that takes no text: the window would then run the
    // commands of the keys typed into it.
    setAttribute(Qt::WA_InputMethodEnabled);
}

void FocusableTextEditor::refresh() {
    // Without a binding the text is the caller's to set; there is nothing to keep in step.
    const QString bound = binding_.value();
    if (binding_.isBound() && toPlainText() != bound) {
        setPlainText(bound);
        // A text that arrives whole (a draft reopened, a rewrite applied) is carried on at its end.
        moveCursor(QTextCursor::End);
    }
    input_.registerOwner(this);
}

bool FocusableTextEditor::cancels(const QKeyEvent &event) const {
    return onCancel_ && event.matches(QKeySequence::Cancel);
}

bool FocusableTextEditor::event(QEvent *event) {
    if (event->type() == QEvent::ShortcutOverride && cancels(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void FocusableTextEditor::keyPressEvent(QKeyEvent *event) {
    if (cancels(*event)) {
        event->accept();
        // A copy: the callback may well close the view that owns this editor.
        const std::function<void()> cancel = onCancel_;
        cancel();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    if (isLocked() && !event->text().isEmpty())
        event->accept();
}

void FocusableTextEditor::inputMethodEvent(QInputMethodEvent *event) {
    // A read-only editor that can still be selected in would take an input method's text.
    if (isLocked()) {
        event->ignore();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void FocusableTextEditor::focusInEvent(QFocusEvent *event) {
    QPlainTextEdit::focusInEvent(event);
    input_.focusIn(*event);
}

void FocusableTextEditor::focusOutEvent(QFocusEvent *event) {
    QPlainTextEdit::focusOutEvent(event);
    input_.focusOut(*event);
}

void FocusableTextEditor::showEvent(QShowEvent *event) {
    QPlainTextEdit::showEvent(event);
    refresh();
}

void FocusableTextEditor::paintEvent(QPaintEvent *event) {
    // The text colour follows the appearance; it is resolved where it is drawn.
    const QColor textColour = AppPalette::primaryText().resolve(this);
    if (palette().color(QPalette::Text) != textColour) {
        QPalette colours = palette();
        colours.setColor(QPalette::Text, textColour);
        setPalette(colours);
    }
    QPlainTextEdit::paintEvent(event);
}

} // namespace kestrevale
