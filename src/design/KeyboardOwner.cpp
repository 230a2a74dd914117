#include "design/KeyboardOwner.h"

#include "design/WindowFocusCoordinator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <cstring>

namespace kestrevale {

namespace {

constexpr const char *transientProperty = "kestrevaleTransientSurface";

bool contains(const QWidget &root, const QWidget *widget) {
    return widget && (widget == &root || root.isAncestorOf(widget));
}

// What makes two controls of two builds of one view the same control to the user: their kind,
// their name and what they say.
bool sameControl(const QWidget &a, const QWidget &b) {
    if (std::strcmp(a.metaObject()->className(), b.metaObject()->className()) != 0 ||
        a.objectName() != b.objectName() || a.accessibleName() != b.accessibleName())
        return false;
    const auto *buttonA = qobject_cast<const QAbstractButton *>(&a);
    const auto *buttonB = qobject_cast<const QAbstractButton *>(&b);
    return !buttonA || buttonA->text() == buttonB->text();
}

// A control Tab stops at, that can take the keyboard now (see KeyboardOwner::canTake).
bool isTabStop(const QWidget *widget, const QWidget *window, const QWidget *leaving = nullptr) {
    return (widget->focusPolicy() & Qt::TabFocus) &&
           KeyboardOwner::canTake(widget, window, leaving);
}

// The controls of `root` like `control`, in the order they stand.
QList<QWidget *> likeControls(const QWidget &control, const QWidget &root) {
    QList<QWidget *> like;
    for (QWidget *each : root.findChildren<QWidget *>()) {
        if (sameControl(*each, control))
            like.append(each);
    }
    return like;
}

// The control like `control` in what was built beside `leaving` to replace it: the one standing
// at the same place among its like.
QWidget *twinBeside(const QWidget &control, const QWidget &leaving) {
    const QWidget *const beside = leaving.parentWidget();
    const qsizetype place = likeControls(control, leaving).indexOf(&control);
    if (!beside || place < 0)
        return nullptr;
    QList<QWidget *> twins = likeControls(control, *beside);
    twins.removeIf([&](const QWidget *each) { return contains(leaving, each); });
    return twins.value(place);
}

} // namespace

KeyboardOwner::KeyboardOwner(QWidget &scope, WindowFocusCoordinator *coordinator, Home home,
                             QObject *parent)
    : QObject(parent), scope_(&scope), coordinator_(coordinator), home_(std::move(home)) {
    qApp->installEventFilter(this);
}

KeyboardOwner::~KeyboardOwner() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void KeyboardOwner::markTransient(QWidget &surface) {
    surface.setProperty(transientProperty, true);
}

bool KeyboardOwner::isTransient(const QWidget &surface) {
    return surface.property(transientProperty).toBool();
}

bool KeyboardOwner::canTake(const QWidget *widget, const QWidget *window, const QWidget *leaving) {
    return widget && widget->isVisible() && widget->isEnabled() && widget->window() == window &&
           !(leaving && contains(*leaving, widget));
}

QWidget *KeyboardOwner::twinOf(const QWidget &control, const QWidget &from, const QWidget &root) {
    const qsizetype place = likeControls(control, from).indexOf(&control);
    if (place < 0)
        return nullptr;
    const QList<QWidget *> twins = likeControls(control, root);
    return place < twins.size() ? twins.at(place) : nullptr;
}

bool KeyboardOwner::tabWithin(QWidget &surface, bool next) {
    QList<QWidget *> stops;
    for (QWidget *widget = surface.nextInFocusChain(); widget != &surface;
         widget = widget->nextInFocusChain()) {
        if (surface.isAncestorOf(widget) && isTabStop(widget, surface.window()) &&
            !widget->focusProxy())
            stops.append(widget);
    }
    if (stops.isEmpty())
        return true;
    const qsizetype at = stops.indexOf(surface.window()->focusWidget());
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    if (stops.at(to) != surface.window()->focusWidget())
        stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

KeyboardOwner::Opening *KeyboardOwner::openingOf(const QWidget &surface) {
    const auto found = std::find_if(openings_.begin(), openings_.end(),
                                    [&](const Opening &each) { return each.surface == &surface; });
    return found == openings_.end() ? nullptr : &*found;
}

namespace {

bool isTextField(const QWidget *widget) {
    return widget && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

bool isArrow(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

// Presses `button` as Space does: down on the press, clicked on the release (a menu button opens
// its menu on the press).
void pressAsSpace(QAbstractButton &button) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&button, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    if (button.hasFocus())
        QCoreApplication::sendEvent(&button, &release);
}

} // namespace

const QWidget *KeyboardOwner::openSurfaceHolding(const QWidget &widget) const {
    const auto open = std::find_if(openings_.begin(), openings_.end(), [&](const Opening &each) {
        return each.surface && each.surface->isVisible() && each.surface->isAncestorOf(&widget);
    });
    return open == openings_.end() ? nullptr : open->surface.data();
}

QWidget *KeyboardOwner::arrowStop(QWidget &control, bool forward, const QWidget *within) {
    const QWidget *const window = control.window();
    for (QWidget *widget = forward ? control.nextInFocusChain() : control.previousInFocusChain();
         widget && widget != &control;
         widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain()) {
        if (!isTabStop(widget, window) || widget->focusProxy())
            continue;
        // A surface or region keeps its arrows inside; a field is never reached by an arrow.
        if (within && (widget == within || !within->isAncestorOf(widget)))
            continue;
        return isTextField(widget) ? nullptr : widget;
    }
    return nullptr;
}

namespace {

// Moves the keyboard from the button `watched` by the arrow of `event`, when it is one pressed
// on a focused button inside `region`. True when the press is spent.
bool arrowWithin(QObject *watched, const QKeyEvent &event, QWidget &region) {
    auto *const button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !button->hasFocus() || !region.isAncestorOf(button) || !isArrow(event.key()) ||
        (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A button with a menu of its own opens it on Down.
    if (event.key() == Qt::Key_Down &&
        button->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        return false;
    const bool forward = event.key() == Qt::Key_Down || event.key() == Qt::Key_Right;
    if (QWidget *const next = KeyboardOwner::arrowStop(*button, forward, &region))
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

class ArrowRegion final : public QObject {
public:
    explicit ArrowRegion(QWidget &region) : QObject(&region), region_(region) {
        qApp->installEventFilter(this);
    }
    ~ArrowRegion() override {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        return event->type() == QEvent::KeyPress &&
               arrowWithin(watched, *static_cast<QKeyEvent *>(event), region_);
    }

private:
    QWidget &region_;
};

} // namespace

void KeyboardOwner::keepArrowsWithin(QWidget &region) {
    new ArrowRegion(region);
}

bool KeyboardOwner::handlesButtonKey(QObject *watched, const QKeyEvent &event) {
    auto *const button = qobject_cast<QAbstractButton *>(watched);
    const int key = event.key();
    if (!button || !button->hasFocus() ||
        (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A button with a menu of its own opens it on Down, as on Return and Space.
    const bool opensMenu =
        key == Qt::Key_Down && button->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
    if (key == Qt::Key_Return || key == Qt::Key_Enter || opensMenu) {
        // Return and Enter do what Space does on every button, whichever kind it is; a held key
        // presses it once.
        if (!event.isAutoRepeat())
            pressAsSpace(*button);
        return true;
    }
    if (!isArrow(key))
        return false;
    // The arrows walk from a button to the next or previous one, as Tab does, but never into a
    // text field: only a writing key, Tab or a click puts the keyboard there.
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    if (QWidget *const next = arrowStop(*button, forward, openSurfaceHolding(*button)))
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool KeyboardOwner::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && scope_ && watched->isWidgetType() &&
        scope_->isAncestorOf(static_cast<QWidget *>(watched)))
        return handlesButtonKey(watched, *static_cast<QKeyEvent *>(event));
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType() || !scope_)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->spontaneous() || !scope_->isAncestorOf(widget))
        return false;
    if (type == QEvent::Show) {
        if (isTransient(*widget))
            opened(*widget);
    } else {
        closing(*widget);
    }
    return false;
}

void KeyboardOwner::opened(QWidget &surface) {
    // Forget the surfaces that have gone.
    std::erase_if(openings_, [](const Opening &each) { return !each.surface; });
    QWidget *const focus = surface.window()->focusWidget();
    Opening opening{&surface, contains(surface, focus) ? nullptr : focus,
                    coordinator_ ? coordinator_->requestCount() : 0};
    if (Opening *earlier = openingOf(surface)) {
        // Shown again without having hidden (taken by another parent): what it first came over
        // still counts.
        if (!opening.returnTo)
            opening.returnTo = earlier->returnTo;
        *earlier = opening;
        return;
    }
    openings_.push_back(opening);
}

QWidget *KeyboardOwner::nextHolder(const Opening &opening, const QWidget &leaving) {
    const QWidget *const window = leaving.window();
    // The model's own choice, asked for since the surface came up (a command run from the
    // palette that focuses the search field, a prompt going back to the field it came from).
    if (coordinator_ && coordinator_->requestCount() > opening.requestsBefore) {
        if (const std::optional<DesktopFocusTarget> pending = coordinator_->pendingTarget()) {
            QWidget *const input = coordinator_->registeredInput(*pending);
            if (canTake(input, window, &leaving))
                return input;
        }
    }
    // What had the keyboard before; when that is itself a surface that went meanwhile, what it
    // came over.
    QPointer<QWidget> candidate = opening.returnTo;
    for (int depth = 0; depth < 8 && candidate; ++depth) {
        if (canTake(candidate, window, &leaving))
            return candidate;
        const auto outer = std::find_if(openings_.begin(), openings_.end(), [&](const Opening &o) {
            return o.surface && contains(*o.surface, candidate);
        });
        if (outer == openings_.end())
            break;
        candidate = outer->returnTo;
    }
    // A view built anew for a model change (the new message's composer giving way to the reply
    // the palette opened under its conversation): the keyboard stays on the same control in the
    // new build, which may well be where the model's request was served a moment before.
    if (const QWidget *const held = window->focusWidget(); held && !opening.returnTo) {
        if (QWidget *const twin = twinBeside(*held, leaving); canTake(twin, window, &leaving))
            return twin;
    }
    QWidget *const home = home_ ? home_() : nullptr;
    return canTake(home, window, &leaving) ? home : nullptr;
}

QWidget *KeyboardOwner::nextStopInOpenSurface(const QWidget &leaving) const {
    const QWidget *const window = leaving.window();
    const QWidget *const open = openSurfaceHolding(leaving);
    if (!open)
        return nullptr;
    const QWidget &surface = *open;
    // The chain is walked once round from the part that goes, as Tab would.
    QWidget *first = nullptr;
    bool after = false;
    for (QWidget *widget = surface.nextInFocusChain(); widget != &surface;
         widget = widget->nextInFocusChain()) {
        if (widget == &leaving || leaving.isAncestorOf(widget)) {
            after = true;
            continue;
        }
        if (!surface.isAncestorOf(widget) || !isTabStop(widget, window, &leaving))
            continue;
        if (after)
            return widget;
        if (!first)
            first = widget;
    }
    return first;
}

void KeyboardOwner::closing(QWidget &surface) {
    QWidget *const window = surface.window();
    QWidget *const focus = window->focusWidget();
    // Only a part leaving with the keyboard hands it on; one going while the keyboard is
    // elsewhere, or nowhere, leaves it there.
    if (!contains(surface, focus))
        return;
    const Opening *const opening = openingOf(surface);
    if (!opening) {
        // A part of a surface that stays (the composer's scheduled-send line once it is
        // dropped): the keyboard stays in that surface, on its next stop.
        if (QWidget *const next = nextStopInOpenSurface(surface)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // A part of a view that goes (the reader as the list comes back, a pane built anew) has no
    // record: the model's request, else the same control built in its place, else the window's
    // home, takes the keyboard.
    const Opening record = opening ? *opening : Opening{&surface, nullptr, 0};
    std::erase_if(openings_, [&](const Opening &each) { return each.surface == &surface; });
    if (QWidget *const next = nextHolder(record, surface)) {
        next->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nothing can take it yet: the window holds it rather than the next control in the Tab
    // chain, and the model's request (served as its input shows) places it.
    if (window->isVisible())
        window->setFocus(Qt::OtherFocusReason);
}

} // namespace kestrevale
