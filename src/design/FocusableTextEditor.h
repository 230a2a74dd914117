#pragma once

// A multi-line plain-text input whose keyboard focus the WindowFocusCoordinator can request and
// observe; escape goes to the application when it asks for it, return always starts a new line and
// tab moves to the next control.

#include "design/FocusableInput.h"
#include "design/TextBinding.h"

#include <QPlainTextEdit>

#include <functional>

namespace kestrevale {

class FocusableTextEditor final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit FocusableTextEditor(QWidget *parent = nullptr);
    ~FocusableTextEditor() override;

    void setTextBinding(TextBinding binding) { binding_ = std::move(binding); }
    void setFocusCoordinator(WindowFocusCoordinator *coordinator);
    void setFocusTarget(DesktopFocusTarget target) { input_.setTarget(target); }
    DesktopFocusTarget focusTarget() const { return input_.target(); }
    void setOnFocusChange(std::function<void(bool)> callback);
    // Escape is left to the plain editor while this is unset.
    void setOnCancel(std::function<void()> callback) { onCancel_ = std::move(callback); }

    // While locked the editor keeps the keyboard and its caret but takes no change (typing,
    // pasting, dropping, undoing, input methods); the keys typed into it stay its own, so none
    // of them runs a command or reaches the views around it.
    void setLocked(bool locked);
    bool isLocked() const { return isReadOnly(); }

    // Brings the text in step with the binding (touching it only when it differs, so the caret
    // and selection survive; a replaced text puts the caret at its end) and registers the editor
    // under its target. Call it after
    // configuring the editor and whenever the bound text may have changed; showing it does it too.
    void refresh();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool cancels(const QKeyEvent &event) const;

    FocusableInput input_{DesktopFocusTarget::composerBody};
    TextBinding binding_;
    std::function<void()> onCancel_;
};

} // namespace kestrevale
