#include "app_model/DesktopAppModel.h"

#include "design/WindowFocusCoordinator.h"

namespace kestrevale {

namespace {

// The inputs of the palette and the prompts, which exist only while their overlay is open.
bool isOverlayInput(DesktopFocusTarget target) {
    return target == DesktopFocusTarget::commandPaletteQuery ||
           target == DesktopFocusTarget::actionPromptInput;
}

} // namespace

void DesktopAppModel::handleFocusChange(std::optional<DesktopFocusTarget> target) {
    setActiveFocusTarget(target);
    if (isUITest()) {
        recordAutomationEvent(QStringLiteral("focus:") +
                              (target ? rawValue(*target) : QStringLiteral("none")));
    }
    if (!target)
        return;
    setFocusedZone(kestrevale::focusedZone(*target));
}

void DesktopAppModel::requestFocus(DesktopFocusTarget target) {
    // The zone follows at once: keys pressed before the input has focus already belong there.
    setFocusedZone(kestrevale::focusedZone(target));
    if (isUITest())
        recordAutomationEvent(QStringLiteral("model:requestFocus:") + rawValue(target));
    focusCoordinator_->requestFocus(target);
}

DesktopFocusTarget DesktopAppModel::defaultFocusTarget() const {
    return composerDraft_ ? DesktopFocusTarget::composerBody : DesktopFocusTarget::threadList;
}

void DesktopAppModel::rememberOverlayReturnFocus() {
    std::optional<DesktopFocusTarget> target = activeFocusTarget_;
    if (target && isOverlayInput(*target)) {
        // Focus is still in the overlay that gives way to this one (the palette running a prompt
        // command, or opened over a prompt). That input will be gone when this overlay closes:
        // focus goes back where the first overlay was sending it, or where it came from.
        const std::optional<DesktopFocusTarget> pending = focusCoordinator_->pendingTarget();
        target = pending && !isOverlayInput(*pending) ? pending : overlayReturnFocusZone_;
    }
    overlayReturnFocusZone_ = target.value_or(defaultFocusTarget());
}

void DesktopAppModel::restoreOverlayReturnFocus() {
    const DesktopFocusTarget target = overlayReturnFocusZone_.value_or(defaultFocusTarget());
    overlayReturnFocusZone_.reset();
    requestFocus(target);
}

void DesktopAppModel::closeCommandPalette(bool restoreFocus) {
    setCommandPaletteOpen(false);
    setCommandQuery({});
    setActiveCommandID(std::nullopt);
    if (restoreFocus)
        restoreOverlayReturnFocus();
    updateDerivedModeState();
}

void DesktopAppModel::closeActionPrompt(bool restoreFocus) {
    setActionPromptKind(std::nullopt);
    setActionPromptQuery({});
    setActionPromptTargetThreadID(std::nullopt);
    setActiveActionPromptOptionID(std::nullopt);
    if (restoreFocus)
        restoreOverlayReturnFocus();
    updateDerivedModeState();
}

void DesktopAppModel::closeComposer() {
    setComposerDraft(std::nullopt);
    setComposerSelectionText({});
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);
    requestFocus(DesktopFocusTarget::threadList);
    // A new message cleared the selection: the list selects again the thread that the keys
    // would act on, rather than acting on a row that does not look selected.
    reconcileSelection();
}

void DesktopAppModel::handleEscape() {
    recordAutomationRoute(QStringLiteral("model:escape"));
    if (actionPromptKind_) {
        closeActionPrompt(true);
    } else if (commandPaletteOpen_) {
        closeCommandPalette(true);
    } else if (composerDraft_) {
        // Every draft survives Escape, replies and forwards too: only an explicit discard
        // deletes one.
        closeComposer();
    } else if (openThreadID_) {
        returnToInbox();
    } else if (navRailExpanded_) {
        hideMailboxRail();
    } else {
        requestFocus(DesktopFocusTarget::threadList);
    }
}

} // namespace kestrevale
