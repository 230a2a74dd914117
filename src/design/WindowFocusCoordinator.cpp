#include "design/WindowFocusCoordinator.h"

#include <QThread>
#include <QTimer>

#include <vector>

namespace kestrevale {

namespace {

constexpr const char *zoneProperty = "kestrevaleFocusZone";

void assertMainThread(const QObject *object) {
    Q_ASSERT_X(QThread::currentThread() == object->thread(), "WindowFocusCoordinator",
               "used off the thread that owns it");
    Q_UNUSED(object);
}

// The window an input sits in. Qt calls a widget without a parent its own window even before it
// is placed anywhere; such a widget counts as a window only once it is one on screen, else the
// coordinator would watch a lone input instead of the window that holds the focus.
QWidget *enclosingWindow(QWidget *owner) {
    if (!owner)
        return nullptr;
    QWidget *const window = owner->window();
    if (window != owner)
        return window;
    return owner->windowHandle() ? owner : nullptr;
}

} // namespace

WindowFocusCoordinator::WindowFocusCoordinator(QObject *parent) : QObject(parent) {}

WindowFocusCoordinator::Matcher WindowFocusCoordinator::focusWidgetIsOwner() {
    // Nothing focused is not focused: a window without a focus widget matches no input.
    return [](QWidget *firstResponder, QWidget *, QWidget *owner) {
        return firstResponder != nullptr && firstResponder == owner;
    };
}

WindowFocusCoordinator::Maker WindowFocusCoordinator::giveOwnerFocus() {
    return [](QWidget *window, QWidget *owner) {
        owner->setFocus(Qt::OtherFocusReason);
        return window->focusWidget() == owner;
    };
}

void WindowFocusCoordinator::requestFocus(DesktopFocusTarget target) {
    assertMainThread(this);
    pendingRequestID_ = QUuid::createUuid();
    pendingTarget_ = target;
    pendingSince_ = std::chrono::steady_clock::now();
    ++requestCount_;
    scheduleFocusAttempt(target, pendingRequestID_, 0);
}

bool WindowFocusCoordinator::controlHoldsKeyboard() const {
    QWidget *const window = window_;
    QWidget *const focus = window ? window->focusWidget() : nullptr;
    if (!focus || focus == window || !focus->isVisible())
        return false;
    for (const auto &[target, registration] : registrations_) {
        if (registration.owner &&
            registration.matchesFirstResponder(focus, window, registration.owner))
            return false;
    }
    return true;
}

bool WindowFocusCoordinator::pendingInputHoldsKeyboard() const {
    if (!pendingTarget_ || !window_)
        return false;
    const auto found = registrations_.find(*pendingTarget_);
    QWidget *const focus = window_->focusWidget();
    return found != registrations_.end() && found->second.owner && focus &&
           found->second.matchesFirstResponder(focus, window_, found->second.owner);
}

bool WindowFocusCoordinator::servedSince(quint64 first) const {
    return !pendingTarget_ && servedRequest_ != 0 && servedRequest_ >= first;
}

void WindowFocusCoordinator::markZone(QWidget &part, FocusedZone zone) {
    part.setProperty(zoneProperty, int(zone));
}

std::optional<FocusedZone> WindowFocusCoordinator::zoneOfFocusedControl() const {
    QWidget *const window = window_;
    const QWidget *focus = window ? window->focusWidget() : nullptr;
    if (!focus || !focus->isVisible())
        return std::nullopt;
    // The innermost marked part: a reply's composer lies in the reader's column.
    for (; focus && focus != window; focus = focus->parentWidget()) {
        const QVariant zone = focus->property(zoneProperty);
        if (zone.isValid())
            return FocusedZone(zone.toInt());
    }
    return std::nullopt;
}

WindowFocusCoordinator::KeyboardPlace WindowFocusCoordinator::keyboardPlace() const {
    QWidget *const holder = window_ ? window_->focusWidget() : nullptr;
    return {pendingTarget_, holder, holder != nullptr, typedCount_};
}

bool WindowFocusCoordinator::keyboardStillAt(const KeyboardPlace &place) const {
    // Typing is moving on: the input is the user's now, not merely where the keyboard was left.
    if (typedCount_ != place.typed)
        return false;
    if (place.heading)
        return pendingTarget_ == place.heading ||
               (!pendingTarget_ && currentTarget_ == place.heading);
    if (pendingTarget_)
        return false;
    QWidget *const holder = window_ ? window_->focusWidget() : nullptr;
    // A control that has gone since counts as left, whatever took its place.
    return place.held ? place.holder && holder == place.holder : holder == nullptr;
}

QWidget *WindowFocusCoordinator::registeredInput(DesktopFocusTarget target) const {
    const auto found = registrations_.find(target);
    return found == registrations_.end() ? nullptr : found->second.owner.data();
}

void WindowFocusCoordinator::registerInput(DesktopFocusTarget target, QWidget *owner,
                                           Matcher matchesFirstResponder,
                                           Maker makeFirstResponder) {
    assertMainThread(this);
    if (QWidget *const window = enclosingWindow(owner))
        window_ = window;
    registrations_.insert_or_assign(target, Registration{owner, std::move(matchesFirstResponder),
                                                         std::move(makeFirstResponder)});
    syncCurrentTargetWithFirstResponder();
    // A request made before this input existed, even one whose chain has given up, is served now.
    if (pendingTarget_ == target)
        scheduleFocusAttempt(target, pendingRequestID_, 0);
}

void WindowFocusCoordinator::registerInput(DesktopFocusTarget target, QWidget *owner) {
    registerInput(target, owner, focusWidgetIsOwner(), giveOwnerFocus());
}

void WindowFocusCoordinator::syncCurrentTargetWithFirstResponder() {
    assertMainThread(this);
    if (!window_) {
        setCurrentTarget(std::nullopt);
        return;
    }
    QWidget *const window = window_;
    QWidget *const firstResponder = window->focusWidget();
    std::vector<DesktopFocusTarget> stale;
    std::optional<DesktopFocusTarget> matched;
    for (const auto &[target, registration] : registrations_) {
        if (!registration.owner) {
            stale.push_back(target);
            continue;
        }
        if (registration.matchesFirstResponder(firstResponder, window, registration.owner)) {
            matched = target;
            break;
        }
    }
    for (const DesktopFocusTarget target : stale)
        registrations_.erase(target);
    setCurrentTarget(matched);
}

void WindowFocusCoordinator::noteFocusBegan(DesktopFocusTarget target) {
    assertMainThread(this);
    // An input that takes focus by itself ends any outstanding request, whatever its target; the
    // one it asked for is served.
    const bool served = pendingTarget_ == target;
    pendingTarget_.reset();
    setCurrentTarget(target);
    if (served)
        servedRequest_ = requestCount_;
}

void WindowFocusCoordinator::noteKeyboardTaken() {
    assertMainThread(this);
    pendingTarget_.reset();
    syncCurrentTargetWithFirstResponder();
}

void WindowFocusCoordinator::unregister(DesktopFocusTarget target, QWidget *owner) {
    assertMainThread(this);
    const auto found = registrations_.find(target);
    if (found == registrations_.end())
        return;
    // An input that registered again in the meantime keeps its newer registration; one whose
    // owner is already gone is left to the next synchronisation.
    const QWidget *registered = found->second.owner;
    const bool removes = owner == nullptr || (registered != nullptr && registered == owner);
    if (!removes)
        return;
    registrations_.erase(found);
    if (currentTarget_ == target)
        setCurrentTarget(std::nullopt);
}

void WindowFocusCoordinator::setCurrentTarget(std::optional<DesktopFocusTarget> target) {
    if (target == currentTarget_)
        return;
    currentTarget_ = target;
    // Whatever served a request, the keyboard has left it.
    servedRequest_ = 0;
    if (onFocusChange_)
        onFocusChange_(target);
}

void WindowFocusCoordinator::scheduleFocusAttempt(DesktopFocusTarget target, QUuid requestID,
                                                  int attempt) {
    // The context object drops the call once the coordinator is gone.
    QMetaObject::invokeMethod(
        this, [this, target, requestID, attempt] { attemptFocus(target, requestID, attempt); },
        Qt::QueuedConnection);
}

void WindowFocusCoordinator::attemptFocus(DesktopFocusTarget target, QUuid requestID, int attempt) {
    assertMainThread(this);
    if (requestID != pendingRequestID_ || pendingTarget_ != target)
        return;

    const auto found = registrations_.find(target);
    if (found == registrations_.end() || !found->second.owner) {
        scheduleFocusRetry(target, requestID, attempt);
        return;
    }
    // Copies: the callbacks below may register or unregister inputs and invalidate `found`.
    const Registration registration = found->second;
    QWidget *const owner = registration.owner;
    QWidget *const enclosing = enclosingWindow(owner);
    QWidget *const window = enclosing ? enclosing : window_.data();
    if (!window) {
        scheduleFocusRetry(target, requestID, attempt);
        return;
    }
    window_ = window;

    if (registration.matchesFirstResponder(window->focusWidget(), window, owner)) {
        pendingTarget_.reset();
        setCurrentTarget(target);
        servedRequest_ = requestCount_;
        return;
    }
    // Whether the focus change took is learnt from the next attempt or the input's own report.
    registration.makeFirstResponder(window, owner);
    scheduleFocusRetry(target, requestID, attempt);
}

void WindowFocusCoordinator::scheduleFocusRetry(DesktopFocusTarget target, QUuid requestID,
                                                int attempt) {
    // The request stays pending after the last attempt, so a later registration still serves it.
    if (attempt >= lastAttempt)
        return;
    QTimer::singleShot(retryInterval_, this, [this, target, requestID, attempt] {
        scheduleFocusAttempt(target, requestID, attempt + 1);
    });
}

} // namespace kestrevale
