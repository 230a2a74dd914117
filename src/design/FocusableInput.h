#pragma once

#include "design/WindowFocusCoordinator.h"

#include <QFocusEvent>
#include <QPointer>

#include <functional>

namespace kestrevale {

// What the focusable text inputs share: where they register, under which target, and who hears
// about their focus. The coordinator is held weakly; once it is gone every report is a no-op.
class FocusableInput {
public:
    explicit FocusableInput(DesktopFocusTarget target) : target_(target) {}

    WindowFocusCoordinator *coordinator() const { return coordinator_; }
    void setCoordinator(WindowFocusCoordinator *coordinator) { coordinator_ = coordinator; }
    DesktopFocusTarget target() const { return target_; }
    void setTarget(DesktopFocusTarget target) { target_ = target; }
    void setOnFocusChange(std::function<void(bool)> callback) {
        onFocusChange_ = std::move(callback);
    }

    // Registers `owner` under the target, replacing whatever registered there before.
    void registerOwner(QWidget *owner) const;
    // Removes the registration only while it still belongs to `owner`.
    void unregisterOwner(QWidget *owner) const;

    // Reports for the owner's focusInEvent/focusOutEvent.
    void focusIn(const QFocusEvent &event);
    void focusOut(const QFocusEvent &event);

private:
    QPointer<WindowFocusCoordinator> coordinator_;
    DesktopFocusTarget target_;
    std::function<void(bool)> onFocusChange_;
    bool hasFocus_ = false;
};

} // namespace kestrevale
