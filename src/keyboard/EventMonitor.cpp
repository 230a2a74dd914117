#include "keyboard/EventMonitor.h"

#include "design/AppMenuButton.h"
#include "keyboard/DetectableAutoRepeat.h"
#include "keyboard/KeyEventStroke.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWindow>
#include <private/qguiapplication_p.h>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kestrevale {

namespace {

bool verboseShortcutLogging() {
    static const bool enabled = qgetenv("KESTREVALE_VERBOSE_SHORTCUTS") == "1";
    return enabled;
}

void shortcutLog(const QString &message) {
    const QByteArray line = QByteArrayLiteral("[event-monitor] ") + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Holding a key repeats only movement through a list; anything else would archive, trash or
// open again and again for one press.
bool repeatsWhileHeld(ShortcutCommandID id) {
    switch (id) {
    case ShortcutCommandID::moveSelectionDown:
    case ShortcutCommandID::moveSelectionUp:
    case ShortcutCommandID::commandPaletteNext:
    case ShortcutCommandID::commandPalettePrevious:
    case ShortcutCommandID::actionPromptNext:
    case ShortcutCommandID::actionPromptPrevious:
        return true;
    default:
        return false;
    }
}

} // namespace

EventMonitor::EventMonitor(QWidget &window, Inputs inputs, QObject *parent)
    : QObject(parent), window_(&window), inputs_(std::move(inputs)),
      keysDown_(enableDetectableAutoRepeat()), typing_(defaultTypingPause, inputs_.onTyped) {
    pendingReset_.setSingleShot(true);
    pendingReset_.setInterval(defaultPendingReset);
    connect(&pendingReset_, &QTimer::timeout, this, [this] { pendingStrokes_.clear(); });
    announcedWait_.setSingleShot(true);
    connect(&announcedWait_, &QTimer::timeout, this, [this] { goOnWithTheLine(); });
    typingAheadDeadline_.setSingleShot(true);
    typingAheadDeadline_.setTimerType(Qt::PreciseTimer);
    connect(&typingAheadDeadline_, &QTimer::timeout, this, [this] { settleTypingAhead(); });
    typing_.noteFocus(QApplication::focusWidget());
    // A batch of keys is over once the loop would wait for more: a request for the keyboard
    // made after that is no key's doing (an answer's, a timer's).
    if (QAbstractEventDispatcher *const dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            noteRequestsOfLatestKey();
            requestsBeforeKey_.reset();
        });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // An input that closes (or that the keyboard leaves) takes the keys held in it along:
        // their repeats never reach what has the keyboard now.
        if (typing_.noteFocus(now))
            keysDown_.spendAll();
        // Handed on once the focus change is over and the coordinator has heard of it, before
        // any key that comes later.
        if (typingAhead_.holding())
            QMetaObject::invokeMethod(this, &EventMonitor::settleTypingAhead, Qt::QueuedConnection);
    });
    qApp->installEventFilter(this);
}

EventMonitor::~EventMonitor() {
    if (qApp)
        qApp->removeEventFilter(this);
}

QString EventMonitor::combo(const QKeyEvent &event) {
    return strokeForKey(event.key(), event.modifiers());
}

int EventMonitor::diagnosticKeyCode(const QKeyEvent &event) {
    return macKeyCode(event.key(), event.modifiers());
}

bool EventMonitor::isEditableTextFocused() {
    return TypingRecord::isTextInput(QApplication::focusWidget());
}

void EventMonitor::setPendingResetInterval(std::chrono::milliseconds interval) {
    pendingReset_.setInterval(interval);
}

void EventMonitor::resetPending() {
    pendingReset_.stop();
    pendingStrokes_.clear();
}

bool EventMonitor::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (!window_)
        return false;
    // What the router hands on itself (a held key, a repeat passed on marked, the text an input
    // method composes of a held key) is on its way where it belongs: it is never held again.
    const bool handingOn = handingOn_ != nullptr;
    if (type == QEvent::Shortcut && lastOverride_) {
        // A shortcut of the window took the press its override announced: it never comes as a
        // key press, yet its key is down.
        const LookedAt &override = *lastOverride_;
        QKeyEvent taken(QEvent::KeyPress, override.key, override.modifiers, override.scanCode, 0,
                        0, QString(), override.autoRepeat);
        taken.setTimestamp(override.timestamp);
        keysDown_.notePress(taken);
        arrivalOrder(taken);
        lastOverride_.reset();
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        typing_.end();
        // What the click asks of the keyboard is the click's, not the latest key's.
        noteRequestsOfLatestKey();
        requestsBeforeKey_.reset();
        if (inputs_.onAct)
            inputs_.onAct();
        return false;
    }
    if (type == QEvent::InputMethod && watched->isWidgetType() &&
        static_cast<const QWidget *>(watched)->window() == window_ &&
        !static_cast<const QInputMethodEvent *>(event)->commitString().isEmpty()) {
        if (!handingOn && !flushingKeys_ &&
            QWindowSystemInterface::windowSystemEventsQueued() > 0) {
            // The input method writes as the display's keys are read, while Qt has yet to pass on
            // the keys read before them: those go first.
            flushingKeys_ = true;
            QWindowSystemInterface::flushWindowSystemEvents();
            flushingKeys_ = false;
        }
        // Behind the keys typed before it that still wait in the line, or that are still on their
        // way to the window (a screen reader's bridge passes on its copies of them later), and
        // where the keyboard is going rather than where it was.
        if (!handingOn && (typingAhead_.holding() || !typingAhead_.isEmpty() ||
                           earliestAnnounced(TypingAhead::Clock::now()) ||
                           (routes(window_->windowHandle()) && beginsTypingAhead()))) {
            typingAhead_.hold(*event, true, textOrder());
            goOnWithTheLine();
            return true;
        }
        typing_.noteCommit(static_cast<const QWidget *>(watched));
        return false;
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease ||
         type == QEvent::ShortcutOverride) &&
        !handingOn && watched == window_->windowHandle()) {
        auto &key = *static_cast<QKeyEvent *>(event);
        if (holdsAhead(key, type == QEvent::ShortcutOverride ? announce(key) : arrivalOrder(key)))
            return true;
    }
    if (type == QEvent::KeyPress && watched == window_->windowHandle())
        noteKeyBegins();
    if (type == QEvent::KeyRelease && watched->isWindowType()) {
        // Wherever it lands: a key pressed here may come up over another window.
        keysDown_.noteRelease(*static_cast<const QKeyEvent *>(event));
        return false;
    }
    if (type == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<const QKeyEvent *>(event)->isAutoRepeat() &&
        static_cast<QWidget *>(watched)->window() == window_) {
        // A repeat passed on marked is no spontaneous event: Qt asks its focused control about
        // shortcuts once more, and that is claimed as at the window.
        event->accept();
        return true;
    }
    const bool mainWindow = watched == window_->windowHandle();
    if (!mainWindow && !isPopupWindow(watched))
        return false;
    if (type == QEvent::FocusOut && mainWindow) {
        // The releases of keys let go while another window has the keyboard never come here:
        // the next press of each is a new one. A menu of ours is no other window: a key that
        // opened it comes up over it, and is known as held meanwhile.
        if (!isPopupWindow(QGuiApplication::focusWindow())) {
            keysDown_.clear();
            pressOrders_.clear();
            announced_.clear();
            typing_.end();
        }
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The press is recorded as it comes, or as a shortcut of the window takes it (below); its
    // shortcut override only looks.
    const KeysDown::Press press =
        type == QEvent::ShortcutOverride ? keysDown_.peekPress(*key) : keysDown_.notePress(*key);
    if (type == QEvent::ShortcutOverride)
        lastOverride_ = LookedAt{key->key(), key->modifiers(), key->nativeScanCode(),
                                 key->timestamp(), key->isAutoRepeat()};
    else
        lastOverride_.reset();
    if (press.repeat && type == QEvent::ShortcutOverride) {
        // Claimed from the shortcut system, which would run a menu shortcut again: the press
        // comes as a key press instead, and goes where any repeat goes.
        key->accept();
        return true;
    }
    if (press.repeat && !key->isAutoRepeat()) {
        // Passed on marked: the router below and every control behind it see one kind of repeat.
        QKeyEvent marked(type, key->key(), key->modifiers(), key->nativeScanCode(),
                         key->nativeVirtualKey(), key->nativeModifiers(), key->text(), true,
                         key->count(), key->device());
        marked.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(watched, &marked);
        key->setAccepted(marked.isAccepted());
        return true;
    }
    if (press.spent) {
        // Whatever has the keyboard now (the field of the prompt the press opened, the menu a
        // button opened) never sees it.
        key->accept();
        return true;
    }
    if (!routes(watched))
        return passOn(*key, press);
    if (isModifierKey(key->key()))
        return false;
    if (type == QEvent::KeyPress && spendsTyping(*key))
        return true;
    if (isButtonPress(*key)) {
        // The button runs once for the press; held, the key goes on to nothing, so a button
        // that opens a surface (the reader's Reply, a menu) never types into it nor chooses in it.
        if (type == QEvent::KeyPress)
            keysDown_.spend(*key);
        return passOn(*key, press);
    }
    if (belongsToFocusedControl(*key))
        return passOn(*key, press);

    if (type == QEvent::ShortcutOverride) {
        // Asked before the shortcut system looks for a menu shortcut on these keys: claiming the
        // press here makes it arrive as an ordinary key press, which the router then handles.
        QList<ShortcutCommand> commands;
        if (resolve(combo(*key), commands).resolution == ShortcutResolution::ignored)
            return passOn(*key, press);
        key->accept();
        return true;
    }
    if (handle(*key))
        return true;
    return passOn(*key, press);
}

bool EventMonitor::passOn(const QKeyEvent &event, const KeysDown::Press &press) {
    // The repeats of a held key are the act its first press was.
    if (!press.repeat && !isModifierKey(event.key()) && inputs_.onAct)
        inputs_.onAct();
    return false;
}

bool EventMonitor::isPopupWindow(const QObject *object) {
    return object && object->isWindowType() &&
           static_cast<const QWindow *>(object)->type() == Qt::Popup;
}

void EventMonitor::noteKeyBegins() {
    noteRequestsOfLatestKey();
    requestsBeforeKey_ = inputs_.focus ? inputs_.focus->requestCount() : 0;
}

void EventMonitor::noteRequestsOfLatestKey() {
    // Made while the latest key was delivered (by a command of the catalog or by the control's
    // own handling of it), before anything else came: that key asked the keyboard to go there.
    const WindowFocusCoordinator *const focus = inputs_.focus;
    if (focus && requestsBeforeKey_ && focus->requestCount() > *requestsBeforeKey_)
        requestByKey_ = focus->requestCount();
}

std::optional<EventMonitor::AwaitedRequest> EventMonitor::awaitedRequest() {
    noteRequestsOfLatestKey();
    const WindowFocusCoordinator *const focus = inputs_.focus;
    const std::optional<DesktopFocusTarget> target = focus ? focus->pendingTarget() : std::nullopt;
    if (!target)
        return std::nullopt;
    // Every input but the list takes typing. The list is waited for only when a key of the
    // user's sent the keyboard there: a request that an answer or a rebuild makes holds no key.
    const bool forText = *target != DesktopFocusTarget::threadList;
    if (!forText && focus->requestCount() != requestByKey_)
        return std::nullopt;
    return AwaitedRequest{focus->requestCount(), focus->pendingSince(),
                          focus->pendingInputHoldsKeyboard(), forText};
}

quint64 EventMonitor::announce(const QKeyEvent &override) {
    const quint64 order = ++orders_;
    announced_.push_back(
        {order, override.nativeScanCode(), override.key(), TypingAhead::Clock::now()});
    return order;
}

quint64 EventMonitor::arrivalOrder(const QKeyEvent &event) {
    const quint32 scanCode = event.nativeScanCode();
    const auto sameKey = [&](quint32 otherScanCode, int otherKey) {
        return scanCode != 0 ? otherScanCode == scanCode : otherKey == event.key();
    };
    const auto pressed =
        std::find_if(pressOrders_.begin(), pressOrders_.end(),
                     [&](const PressOrder &each) { return sameKey(each.scanCode, each.key); });
    if (event.type() == QEvent::KeyRelease) {
        // Right behind its press.
        if (pressed == pressOrders_.end())
            return lastArrival_;
        const quint64 order = pressed->order;
        pressOrders_.erase(pressed);
        return order;
    }
    // A press stands where it was announced, if it was; those announced before it never come
    // (their presses went elsewhere), as presses come in the order they were announced. One never
    // announced comes behind what came before it.
    quint64 order = lastArrival_;
    for (auto at = announced_.begin(); at != announced_.end(); ++at) {
        if (sameKey(at->scanCode, at->key)) {
            order = at->order;
            announced_.erase(announced_.begin(), std::next(at));
            break;
        }
    }
    if (pressed != pressOrders_.end())
        pressed->order = order;
    else if (pressOrders_.size() < 16)
        pressOrders_.push_back({scanCode, event.key(), order});
    lastArrival_ = std::max(lastArrival_, order);
    return order;
}

quint64 EventMonitor::textOrder() {
    lastArrival_ = ++orders_;
    return lastArrival_;
}

std::optional<quint64> EventMonitor::earliestAnnounced(TypingAhead::Clock::time_point now) {
    // A press whose shortcut override came long ago and that never came itself went elsewhere.
    while (!announced_.empty() && now - announced_.front().at >= typingAheadLimit_)
        announced_.pop_front();
    if (announced_.empty())
        return std::nullopt;
    return announced_.front().order;
}

void EventMonitor::goOnWithTheLine() {
    if (typingAhead_.holding())
        settleTypingAhead();
    else
        handOnHeld();
}

bool EventMonitor::holdsAhead(QKeyEvent &event, quint64 order) {
    // Behind keys still held, or still being handed on, whatever the keyboard does now.
    if (!typingAhead_.holding() && typingAhead_.isEmpty() &&
        !(routes(window_->windowHandle()) && beginsTypingAhead()))
        return false;
    if (event.type() == QEvent::ShortcutOverride) {
        // The display's press as the shortcut system first sees it, before the key press itself:
        // claimed, so that it comes as a key press and joins the line, and known as pressed only
        // once it is handed on (a letter typed twice is no repeat of itself).
        event.accept();
        return true;
    }
    // A key the platform's input method has just seen with a text input holding the keyboard was
    // let through by it; any other it has yet to see where the keys go.
    typingAhead_.hold(event, event.spontaneous() && isEditableTextFocused(), order);
    goOnWithTheLine();
    return true;
}

void EventMonitor::endTypingAhead() {
    typingAhead_.end();
    typingAheadDeadline_.stop();
    settledRequest_ = inputs_.focus ? inputs_.focus->requestCount() : 0;
}

std::chrono::milliseconds EventMonitor::untilDeadline(TypingAhead::Clock::time_point now) const {
    return std::chrono::ceil<std::chrono::milliseconds>(typingAhead_.deadline() - now) +
           std::chrono::milliseconds(1);
}

bool EventMonitor::beginsTypingAhead() {
    const std::optional<AwaitedRequest> request = awaitedRequest();
    // A request the keys have waited for once is not waited for again (a list that cannot take
    // the keyboard leaves its request standing).
    if (!request || request->arrived || request->number <= settledRequest_)
        return false;
    const TypingAhead::Clock::time_point deadline = request->madeAt + typingAheadLimit_;
    const TypingAhead::Clock::time_point now = TypingAhead::Clock::now();
    if (now >= deadline)
        return false;
    typingAhead_.begin(request->number, deadline, request->forText);
    typingAheadDeadline_.start(untilDeadline(now));
    if (!request->forText) {
        // The list is there already: the keys wait only for the coordinator's first try, which
        // was queued as the command ran, and go on after it wherever the keyboard is (a list
        // that cannot take it leaves it where it was).
        QMetaObject::invokeMethod(
            this,
            [this, first = request->number] {
                if (typingAhead_.holding() && !typingAhead_.forText() &&
                    typingAhead_.firstRequest() == first)
                    handOnTypingAhead();
            },
            Qt::QueuedConnection);
    }
    return true;
}

void EventMonitor::settleTypingAhead() {
    if (!typingAhead_.holding())
        return;
    const std::optional<AwaitedRequest> request = awaitedRequest();
    const WindowFocusCoordinator *const focus = inputs_.focus;
    const bool arrived = request ? request->arrived
                                 : focus && focus->servedSince(typingAhead_.firstRequest()) &&
                                       (!typingAhead_.forText() ||
                                        focus->currentTarget() != DesktopFocusTarget::threadList);
    // Keys for the list go on wherever the keyboard is, as they would have come: it takes no
    // typing to lose.
    if (arrived || (!request && !typingAhead_.forText())) {
        handOnTypingAhead();
        return;
    }
    // Still on its way (to the place asked for, or to one a later request asks for).
    const TypingAhead::Clock::time_point now = TypingAhead::Clock::now();
    if (request && now < typingAhead_.deadline()) {
        if (!typingAheadDeadline_.isActive())
            typingAheadDeadline_.start(untilDeadline(now));
        return;
    }
    if (!typingAhead_.forText()) {
        handOnTypingAhead();
        return;
    }
    endTypingAhead();
    const int dropped = typingAhead_.drop([this](const QKeyEvent &release) {
        // Their presses went on before the keys were held, or go nowhere: either way up now.
        keysDown_.noteRelease(release);
    });
    if (verboseShortcutLogging())
        shortcutLog(QStringLiteral("keyDown combo=<typed> keyCode=- repeat=0 outcome=notTaken "
                                   "keys=%1")
                        .arg(dropped));
    if (dropped > 0 && inputs_.onKeysNotTaken)
        inputs_.onKeysNotTaken(dropped);
}

void EventMonitor::handOnTypingAhead() {
    endTypingAhead();
    handOnHeld();
}

void EventMonitor::handOnHeld() {
    while (!typingAhead_.isEmpty()) {
        // A key handed on may send the keyboard on again: the rest wait for that.
        if (beginsTypingAhead())
            return;
        // A key typed before the first thing held is still on its way: it goes first.
        const TypingAhead::Clock::time_point now = TypingAhead::Clock::now();
        if (const std::optional<quint64> earliest = earliestAnnounced(now);
            earliest && *earliest < typingAhead_.firstOrder()) {
            announcedWait_.start(std::chrono::ceil<std::chrono::milliseconds>(
                                     announced_.front().at + typingAheadLimit_ - now) +
                                 std::chrono::milliseconds(1));
            return;
        }
        const TypingAhead::Held held = typingAhead_.takeFirst();
        QEvent *const event = held.event.get();
        QWindow *const handle = window_ ? window_->windowHandle() : nullptr;
        if (!handle)
            continue;
        // Sent, not posted: nothing that comes later goes before it. A key sent is no display's
        // event, so no bridge holds it again.
        const QEvent *const outer = std::exchange(handingOn_, event);
        if (event->type() == QEvent::InputMethod)
            handOnText(*static_cast<QInputMethodEvent *>(event), *handle);
        else if (!(event->type() == QEvent::KeyPress && !held.composed &&
                   composesHere(static_cast<const QKeyEvent &>(*event))))
            QCoreApplication::sendEvent(handle, event);
        handingOn_ = outer;
    }
}

void EventMonitor::handOnText(QInputMethodEvent &text, QWindow &handle) {
    // Into the text input the keyboard reached, as the input method would have written it there.
    QWidget *const focus = QApplication::focusWidget();
    if (TypingRecord::isTextInput(focus)) {
        QCoreApplication::sendEvent(focus, &text);
        return;
    }
    // Where no text input took the keyboard (the keys after it went back to the list), what the
    // user typed goes on as the keys that type it, as an input method lets them through where
    // no text is wanted.
    for (const QChar character : text.commitString()) {
        const auto key = Qt::Key(character.toUpper().unicode());
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent typed(type, key, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(&handle, &typed);
        }
    }
}

bool EventMonitor::composesHere(const QKeyEvent &event) {
    // The input method writes what it makes of the key (a dead key and the letter after it, say)
    // into the input now holding the keyboard, within this call; a key it lets through goes on.
    if (!isEditableTextFocused())
        return false;
    QPlatformIntegration *const platform = QGuiApplicationPrivate::platformIntegration();
    QPlatformInputContext *const context = platform ? platform->inputContext() : nullptr;
    return context && context->filterEvent(&event);
}

bool EventMonitor::spendsTyping(const QKeyEvent &event) {
    if (!typing_.notePress(event, QApplication::focusWidget()))
        return false;
    if (verboseShortcutLogging())
        shortcutLog(QStringLiteral("keyDown combo=<typed> keyCode=- repeat=%1 outcome=spent")
                        .arg(event.isAutoRepeat() ? 1 : 0));
    return true;
}

bool EventMonitor::isButtonPress(const QKeyEvent &event) {
    // A button that holds the keyboard (on the screens walked with Tab) runs on these keys, as a
    // desktop button does; they are not the catalog's then. So does a widget that says it holds
    // them for now (a message body whose link the keyboard is on). A menu button also opens its
    // menu on Down.
    if (qobject_cast<AppMenuButton *>(QApplication::focusWidget()))
        return AppMenuButton::opensMenu(event);
    const int key = event.key();
    const QWidget *focus = QApplication::focusWidget();
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && focus &&
           (qobject_cast<const QAbstractButton *>(focus) ||
            focus->property("holdsActivationKeys").toBool());
}

bool EventMonitor::belongsToFocusedControl(const QKeyEvent &event) {
    if (isButtonPress(event))
        return true;
    const int key = event.key();
    const bool arrow =
        key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    if (!arrow || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Text fields keep to the catalog's own rule (only commands allowed while editing, such as
    // the palette's highlight, take their arrows); the reader and the list give theirs to the
    // catalog, which moves the selection.
    const QWidget *focus = QApplication::focusWidget();
    return focus && !isEditableTextFocused() && (focus->focusPolicy() & Qt::TabFocus) &&
           !focus->property(arrowsAreCommandsProperty).toBool();
}

bool EventMonitor::routes(const QObject *watched) const {
    // The main window's own window object receives each press before any of its widgets, and
    // only once; its widgets see the same press afterwards.
    if (!window_ || !watched->isWindowType() || watched != window_->windowHandle())
        return false;
    // A popup or a keyboard grab owns the keys even though they arrive through the main window.
    return !QApplication::activePopupWidget() && !QApplication::activeModalWidget() &&
           !QWidget::keyboardGrabber();
}

ShortcutMatch EventMonitor::resolve(const QString &stroke, QList<ShortcutCommand> &commands) const {
    if (inputs_.commands)
        commands = inputs_.commands();
    const ShortcutContext context = inputs_.context ? inputs_.context() : ShortcutContext{};
    return resolveShortcut(commands, context, pendingStrokes_, stroke, &isEditableTextFocused);
}

bool EventMonitor::handle(const QKeyEvent &event) {
    const QString stroke = combo(event);
    const int keyCode = diagnosticKeyCode(event);
    report(inputs_.onObservedEvent, QStringLiteral("eventMonitor:observed:") + stroke +
                                        QLatin1Char(':') + QString::number(keyCode));

    QList<ShortcutCommand> commands;
    const ShortcutMatch match = resolve(stroke, commands);
    const bool runs =
        match.command && (!event.isAutoRepeat() || repeatsWhileHeld(match.command->id));

    if (verboseShortcutLogging()) {
        // Text typed into an input is the user's writing; the log says only that it passed.
        const bool typing =
            match.resolution == ShortcutResolution::ignored && isEditableTextFocused();
        shortcutLog(QStringLiteral("keyDown combo=%1 keyCode=%2 repeat=%3 outcome=%4%5")
                        .arg(typing ? QStringLiteral("<typed>") : stroke)
                        .arg(typing ? QStringLiteral("-") : QString::number(keyCode))
                        .arg(event.isAutoRepeat() ? 1 : 0)
                        .arg(rawValue(match.resolution),
                             match.command ? (runs ? QStringLiteral(" command=")
                                                   : QStringLiteral(" repeatSkipped=")) +
                                                 rawValue(match.command->id)
                                           : QString()));
    }

    switch (match.resolution) {
    case ShortcutResolution::handled:
        resetPending();
        if (runs) {
            // The list stays alive in this frame while the handler runs, whatever it changes.
            const std::function<void()> handler = match.command->handler;
            if (!repeatsWhileHeld(match.command->id))
                keysDown_.spend(event);
            if (handler)
                handler();
        }
        return true;
    case ShortcutResolution::pending:
        report(inputs_.onResolvedEvent, QStringLiteral("eventMonitor:pending:") + stroke);
        // A stroke that breaks off a sequence but begins another starts that one afresh ("g",
        // "g", "i" goes to the inbox).
        if (match.startedAfresh)
            pendingStrokes_ = QStringList{stroke};
        else
            pendingStrokes_.append(stroke);
        pendingReset_.start();
        return true;
    case ShortcutResolution::disabled:
        report(inputs_.onResolvedEvent, QStringLiteral("eventMonitor:disabled:") + stroke);
        resetPending();
        return true;
    case ShortcutResolution::ignored:
        report(inputs_.onResolvedEvent, QStringLiteral("eventMonitor:ignored:") + stroke);
        resetPending();
        return false;
    }
    return false;
}

void EventMonitor::report(const Diagnostic &callback, const QString &text) const {
    if (callback)
        callback(text);
}

} // namespace kestrevale
