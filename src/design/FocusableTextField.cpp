#include "design/FocusableTextField.h"

#include "design/AppPalette.h"

#include <QKeyEvent>

namespace kestrevale {

FocusableTextField::FocusableTextField(QWidget *parent) : QLineEdit(parent) {
    // The views that embed the field draw its chrome.
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);

    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (binding_.value() != text)
            binding_.write(text);
    });
}

FocusableTextField::~FocusableTextField() {
    input_.unregisterOwner(this);
}

void FocusableTextField::setPlaceholder(const QString &placeholder) {
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
}

void FocusableTextField::setFocusCoordinator(WindowFocusCoordinator *coordinator) {
    input_.setCoordinator(coordinator);
}

void FocusableTextField::setOnFocusChange(std::function<void(bool)> callback) {
    input_.setOnFocusChange(std::move(callback));
}

void FocusableTextField::setLocked(bool locked) {
    if (locked == isLocked())
        return;
    setReadOnly(locked);
    // Read-only, Qt counts the field as one that takes no text: the window would then run the
    // commands of the keys typed into it.
    setAttribute(Qt::WA_InputMethodEnabled);
}

void FocusableTextField::refresh() {
    // Without a binding the text is the caller's to set; there is nothing to keep in step.
    const QString bound = binding_.value();
    if (binding_.isBound() && text() != bound) {
        setText(bound);
        // A text the user is not editing reads from its start (a long subject shows its
        // beginning, not its tail).
        if (!hasFocus())
            setCursorPosition(0);
    }
    input_.registerOwner(this);
}

const std::function<void()> *FocusableTextField::commandFor(const QKeyEvent &event) const {
    const std::function<void()> *command = nullptr;
    if (event.matches(QKeySequence::MoveToPreviousLine))
        command = &onMoveUp_;
    else if (event.matches(QKeySequence::MoveToNextLine))
        command = &onMoveDown_;
    else if (event.matches(QKeySequence::InsertParagraphSeparator))
        command = &onConfirm_;
    else if (event.matches(QKeySequence::Cancel))
        command = &onCancel_;
    return command && *command ? command : nullptr;
}

bool FocusableTextField::event(QEvent *event) {
    // A key the field handles itself must not be taken by an application shortcut first.
    if (event->type() == QEvent::ShortcutOverride && commandFor(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void FocusableTextField::keyPressEvent(QKeyEvent *event) {
    if (const auto *command = commandFor(*event)) {
        event->accept();
        // A copy: the callback may well close the view that owns this field.
        const std::function<void()> run = *command;
        run();
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (isLocked() && !event->text().isEmpty())
        event->accept();
}

void FocusableTextField::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    // Coming back to the window or from a menu keeps whatever selection the field had.
    const Qt::FocusReason reason = event->reason();
    if (selectsAllOnFocus_ && reason != Qt::MouseFocusReason &&
        reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        selectAll();
    input_.focusIn(*event);
}

void FocusableTextField::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    input_.focusOut(*event);
}

void FocusableTextField::showEvent(QShowEvent *event) {
    QLineEdit::showEvent(event);
    refresh();
}

void FocusableTextField::paintEvent(QPaintEvent *event) {
    // The text colour follows the appearance; it is resolved where it is drawn.
    const QColor textColour = AppPalette::primaryText().resolve(this);
    if (palette().color(QPalette::Text) != textColour) {
        QPalette colours = palette();
        colours.setColor(QPalette::Text, textColour);
        setPalette(colours);
    }
    QLineEdit::paintEvent(event);
}

} // namespace kestrevale
