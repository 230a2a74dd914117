#include "design/FocusableInput.h"

namespace kestrevale {

namespace {

// Switching windows or opening a popup leaves the window's focus widget as it was: focus events
// of those reasons are no change of the first responder, except the one that gives an input
// focus when its window is first activated.
bool keepsFocusWidget(const QFocusEvent &event) {
    return event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason;
}

} // namespace

void FocusableInput::registerOwner(QWidget *owner) const {
    if (coordinator_)
        coordinator_->registerInput(target_, owner);
}

void FocusableInput::unregisterOwner(QWidget *owner) const {
    if (coordinator_)
        coordinator_->unregister(target_, owner);
}

void FocusableInput::focusIn(const QFocusEvent &event) {
    if (hasFocus_ && keepsFocusWidget(event))
        return;
    hasFocus_ = true;
    if (coordinator_)
        coordinator_->noteFocusBegan(target_);
    if (onFocusChange_)
        onFocusChange_(true);
}

void FocusableInput::focusOut(const QFocusEvent &event) {
    if (keepsFocusWidget(event))
        return;
    hasFocus_ = false;
    if (coordinator_ && coordinator_->currentTarget() == target_)
        coordinator_->syncCurrentTargetWithFirstResponder();
    if (onFocusChange_)
        onFocusChange_(false);
}

} // namespace kestrevale
