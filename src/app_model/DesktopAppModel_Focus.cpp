#include "app_model/DesktopAppModel.h"

#include "design/WindowFocusCoordinator.h"

#include <algorithm>

namespace kestrevale {

namespace {

// The inputs of the palette and the prompts, which exist only while their overlay is open.
bool isOverlayInput(DesktopFocusTarget target) {
    return target == DesktopFocusTarget::commandPaletteQuery ||
           target == DesktopFocusTarget::actionPromptInput;
}

bool isOverlayZone(FocusedZone zone) {
    return zone == FocusedZone::commandPalette || zone == FocusedZone::actionPrompt;
}

} // namespace

void DesktopAppModel::handleFocusChange(std::optional<DesktopFocusTarget> target) {
    const bool leavesSearch = activeFocusTarget_ == DesktopFocusTarget::searchField &&
                              target != DesktopFocusTarget::searchField;
    setActiveFocusTarget(target);
    if (isUITest()) {
        recordAutomationEvent(QStringLiteral("focus:") +
                              (target ? rawValue(*target) : QStringLiteral("none")));
    }
    if (target)
        setFocusedZone(kestrevale::focusedZone(*target));
    // However the user left the field, the typing is over: the pause waits for nothing more.
    if (leavesSearch)
        searchTypedQueryNow();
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
        if (pending && !isOverlayInput(*pending)) {
            target = pending;
            overlayReturnZone_.reset();
        } else {
            target = overlayReturnFocusZone_;
        }
        // Going back to a control: that stays as the first overlay recorded it.
        if (!target && overlayReturnZone_)
            return;
    } else if (!target && focusCoordinator_->controlHoldsKeyboard()) {
        // A control the model has no target for: asking for the list or the composer would take
        // the keyboard away from it.
        overlayReturnFocusZone_.reset();
        overlayReturnZone_ = isOverlayZone(focusedZone_) ? homeZone() : focusedZone_;
        overlayReturnControlZone_ = focusCoordinator_->zoneOfFocusedControl();
        return;
    }
    overlayReturnZone_.reset();
    overlayReturnFocusZone_ = target.value_or(defaultFocusTarget());
}

void DesktopAppModel::restoreOverlayReturnFocus() {
    if (overlayReturnZone_ && !overlayReturnFocusZone_) {
        // The keyboard owner of the window gives the control the keyboard as the overlay hides;
        // the keys belong where they did before it opened.
        setFocusedZone(*overlayReturnZone_);
        overlayReturnZone_.reset();
        return;
    }
    const DesktopFocusTarget target = overlayReturnFocusZone_.value_or(defaultFocusTarget());
    overlayReturnFocusZone_.reset();
    overlayReturnZone_.reset();
    requestFocus(target);
}

FocusedZone DesktopAppModel::homeZone() const {
    return openThreadID_ ? FocusedZone::reader : FocusedZone::threadList;
}

void DesktopAppModel::closeCommandPalette(bool restoreFocus) {
    setCommandPaletteOpen(false);
    commandPaletteTargetThreadID_.reset();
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
    dropComposer();
    // A new message cleared the selection: the list selects again the thread that the keys
    // would act on, rather than acting on a row that does not look selected. A reply's reader
    // that stayed on a conversation gone from the list follows it now.
    reconcileSelection();
    requestFocus(DesktopFocusTarget::threadList);
}

void DesktopAppModel::closeSentComposer() {
    // The send's answer comes whenever it comes: the keyboard leaves only a composer that still
    // has it, never the palette, a prompt or a field the user went on to.
    dropComposer();
    handBackFocus(
        {FocusedZone::composerRecipients, FocusedZone::composerSubject, FocusedZone::composerBody},
        DesktopFocusTarget::threadList);
    reconcileSelection();
}

void DesktopAppModel::dropComposer() {
    setComposerDraft(std::nullopt);
    setComposerSelectionText({});
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);
}

void DesktopAppModel::handBackFocus(std::initializer_list<FocusedZone> closed,
                                    DesktopFocusTarget target) {
    const auto wasClosed = [&closed](std::optional<FocusedZone> zone) {
        return zone && std::find(closed.begin(), closed.end(), *zone) != closed.end();
    };
    if (commandPaletteOpen_ || actionPromptKind_) {
        // The overlay keeps the keyboard; it goes back to `target` instead of what closed.
        if ((overlayReturnZone_ && wasClosed(overlayReturnControlZone_)) ||
            (overlayReturnFocusZone_ &&
             wasClosed(kestrevale::focusedZone(*overlayReturnFocusZone_)))) {
            overlayReturnZone_.reset();
            overlayReturnFocusZone_ = target;
        }
        return;
    }
    // Judged by the control that has the keyboard now, never by the zone last recorded: Tab may
    // have taken it since to a control the model hears nothing of (the title band's sidebar
    // button, a reader button reached from a reply), and it stays there.
    const std::optional<FocusedZone> holder = activeFocusTarget_
                                                  ? kestrevale::focusedZone(*activeFocusTarget_)
                                                  : focusCoordinator_->zoneOfFocusedControl();
    const bool nowhere = !holder && !focusCoordinator_->controlHoldsKeyboard();
    if (nowhere || wasClosed(holder) || holder == kestrevale::focusedZone(target))
        requestFocus(target);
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
