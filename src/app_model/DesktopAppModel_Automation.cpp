/*
 * Reports the app model's state as short strings that UI tests wait on. Key routes and observed
 * key events go into a rolling log of the latest forty, published as one newline-joined text, and
 * focus, overlay and palette query are read back by name. Outside UI tests the route and key
 * recorders do nothing and the focus, overlay and query reports read "none"; only the mailbox
 * state is read in every mode.
 */
#include "app_model/DesktopAppModel.h"

namespace kestrevale {

namespace {

constexpr qsizetype automationEventLimit = 40;

const QString none = QStringLiteral("none");

} // namespace

void DesktopAppModel::recordAutomationEvent(const QString &event) {
    automationRecentEventsBuffer_.append(event);
    // Trims from the front so the oldest go first: with 41 entries, one is removed, leaving the
    // latest 40.
    if (automationRecentEventsBuffer_.size() > automationEventLimit) {
        automationRecentEventsBuffer_.remove(0, automationRecentEventsBuffer_.size() -
                                                    automationEventLimit);
    }
    setAutomationRecentEventsState(automationRecentEventsBuffer_.join(QLatin1Char('\n')));
}

void DesktopAppModel::recordAutomationRoute(const QString &event) {
    if (!isUITest())
        return;
    setAutomationLastKeyRouteState(event);
    recordAutomationEvent(event);
}

void DesktopAppModel::recordObservedKeyEvent(const QString &event) {
    if (!isUITest())
        return;
    setAutomationLastKeyEventState(event);
    recordAutomationEvent(event);
}

QString DesktopAppModel::automationFocusState() const {
    if (!isUITest() || !activeFocusTarget_)
        return none;
    return rawValue(*activeFocusTarget_);
}

QString DesktopAppModel::automationMailboxState() const {
    // Read in any mode: a signed-out live build is still loading.
    if (!authResolved_ || requiresAuthentication())
        return QStringLiteral("loading");
    // A UI test waits on this for a reconciled selection: threads shown, one of them selected.
    // An empty list is ready, as there is nothing to select.
    if (!visibleThreadRows()->isEmpty() &&
        (!selectedThreadID_ || !visibleThreadIndex(*selectedThreadID_)))
        return QStringLiteral("loading");
    return QStringLiteral("ready");
}

QString DesktopAppModel::automationOverlayState() const {
    if (!isUITest())
        return none;
    if (commandPaletteOpen_) {
        // The palette counts as ready only once its query field holds focus; until then it is
        // still opening.
        return activeFocusTarget_ == DesktopFocusTarget::commandPaletteQuery
                   ? QStringLiteral("commandPalette:ready")
                   : QStringLiteral("commandPalette:opening");
    }
    if (!actionPromptKind_)
        return none;
    return activeFocusTarget_ == DesktopFocusTarget::actionPromptInput
               ? QStringLiteral("actionPrompt:ready")
               : QStringLiteral("actionPrompt:opening");
}

QString DesktopAppModel::automationCommandQuery() const {
    // An empty query reads as "none", the same as outside UI tests.
    if (!isUITest() || commandQuery_.isEmpty())
        return none;
    return commandQuery_;
}

} // namespace kestrevale
