#include "app_model/DesktopAppModel.h"

#include "design/WindowFocusCoordinator.h"

namespace kestrevale {

namespace {

constexpr qsizetype automationEventLimit = 40;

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
    setFocusedZone(kestrevale::focusedZone(target));
    if (isUITest())
        recordAutomationEvent(QStringLiteral("model:requestFocus:") + rawValue(target));
    focusCoordinator_->requestFocus(target);
}

void DesktopAppModel::recordAutomationEvent(const QString &event) {
    automationRecentEventsBuffer_.append(event);
    if (automationRecentEventsBuffer_.size() > automationEventLimit) {
        automationRecentEventsBuffer_.remove(0, automationRecentEventsBuffer_.size() -
                                                    automationEventLimit);
    }
    setAutomationRecentEventsState(automationRecentEventsBuffer_.join(QLatin1Char('\n')));
}

} // namespace kestrevale
