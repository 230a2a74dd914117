#pragma once

// A one-line input whose keyboard focus the WindowFocusCoordinator can request and observe, and
// whose up, down, return and escape keys go to the application when it asks for them.

#include "design/FocusableInput.h"
#include "design/TextBinding.h"

#include <QLineEdit>

#include <functional>

namespace kestrevale {

class FocusableTextField final : public QLineEdit {
    Q_OBJECT

public:
    explicit FocusableTextField(QWidget *parent = nullptr);
    ~FocusableTextField() override;

    void setTextBinding(TextBinding binding) { binding_ = std::move(binding); }
    // Shown while the field is empty and read out as the field's name.
    void setPlaceholder(const QString &placeholder);
    void setFocusCoordinator(WindowFocusCoordinator *coordinator);
    void setFocusTarget(DesktopFocusTarget target) { input_.setTarget(target); }
    DesktopFocusTarget focusTarget() const { return input_.target(); }
    void setOnFocusChange(std::function<void(bool)> callback);
    // Selects the whole text whenever focus arrives other than by a click (the way a desktop
    // field selects when it is tabbed to), so typing replaces a pre-filled answer; a click still
    // places the caret. For the fields of overlays, which take focus as they open.
    void setSelectsAllOnFocus(bool selects) { selectsAllOnFocus_ = selects; }

    // Each key is left to the plain field while its callback is unset.
    void setOnMoveUp(std::function<void()> callback) { onMoveUp_ = std::move(callback); }
    void setOnMoveDown(std::function<void()> callback) { onMoveDown_ = std::move(callback); }
    void setOnConfirm(std::function<void()> callback) { onConfirm_ = std::move(callback); }
    void setOnCancel(std::function<void()> callback) { onCancel_ = std::move(callback); }

    // While locked the field keeps the keyboard and its selection but takes no change (typing,
    // pasting, dropping, undoing); the keys typed into it stay its own, so none of them runs a
    // command or reaches the views around it.
    void setLocked(bool locked);
    bool isLocked() const { return isReadOnly(); }

    // Brings the shown text in step with the binding (touching it only when it differs, so an
    // edit in progress keeps its caret and selection) and registers the field under its target.
    // Call it after configuring the field and whenever the bound text may have changed; showing
    // the field does it too.
    void refresh();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const std::function<void()> *commandFor(const QKeyEvent &event) const;

    FocusableInput input_{DesktopFocusTarget::searchField};
    TextBinding binding_;
    std::function<void()> onMoveUp_;
    std::function<void()> onMoveDown_;
    std::function<void()> onConfirm_;
    std::function<void()> onCancel_;
    bool selectsAllOnFocus_ = false;
};

} // namespace kestrevale
