#include "keyboard/EventMonitor.h"

#include "design/AppMenuButton.h"
#include "keyboard/DetectableAutoRepeat.h"
#include "keyboard/KeyEventStroke.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <cstdio>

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
      releasesAreReal_(enableDetectableAutoRepeat()) {
    pendingReset_.setSingleShot(true);
    pendingReset_.setInterval(defaultPendingReset);
    connect(&pendingReset_, &QTimer::timeout, this, [this] { pendingStrokes_.clear(); });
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
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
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
    if (type == QEvent::MouseButtonPress) {
        // The user moved on by hand: what they type next is meant for where they clicked.
        typedAt_.reset();
        return false;
    }
    if (type == QEvent::KeyRelease && watched->isWindowType()) {
        // Wherever it lands: a key pressed here may come up over another window.
        noteRelease(*static_cast<const QKeyEvent *>(event));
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
            typedAt_.reset();
        }
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Press press = notePress(*key);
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
        return false;
    if (isModifierKey(key->key()))
        return false;
    if (type == QEvent::KeyPress && spendsTyping(*key))
        return true;
    if (isButtonPress(*key)) {
        // The button runs once for the press; held, the key goes on to nothing, so a button
        // that opens a surface (the reader's Reply, a menu) never types into it nor chooses in it.
        if (type == QEvent::KeyPress)
            spend(*key);
        return false;
    }
    if (belongsToFocusedControl(*key))
        return false;

    if (type == QEvent::ShortcutOverride) {
        // Asked before the shortcut system looks for a menu shortcut on these keys: claiming the
        // press here makes it arrive as an ordinary key press, which the router then handles.
        QList<ShortcutCommand> commands;
        if (resolve(combo(*key), commands).resolution == ShortcutResolution::ignored)
            return false;
        key->accept();
        return true;
    }
    return handle(*key);
}

bool EventMonitor::isPopupWindow(const QObject *object) {
    return object && object->isWindowType() &&
           static_cast<const QWindow *>(object)->type() == Qt::Popup;
}

bool EventMonitor::isTypingKey(const QKeyEvent &event) {
    const QString text = event.text();
    return !text.isEmpty() && text.front().isPrint() &&
           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool EventMonitor::leavesTextInput(const QKeyEvent &event) {
    const int key = event.key();
    return (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
            key == Qt::Key_Return || key == Qt::Key_Enter) &&
           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool EventMonitor::spendsTyping(const QKeyEvent &event) {
    const auto now = std::chrono::steady_clock::now();
    if (isEditableTextFocused()) {
        // The input's own keys (Backspace, the arrows, Ctrl+Return that sends) are part of the
        // typing; the user ends it by leaving the input.
        if (leavesTextInput(event)) {
            typedAt_.reset();
        } else {
            typedAt_ = now;
            if (inputs_.onTyped)
                inputs_.onTyped();
        }
        return false;
    }
    if (!isTypingKey(event) || !typedAt_ || now - *typedAt_ >= typingPause_) {
        // A pause, or a key that writes nothing: what comes next is the user's choice.
        typedAt_.reset();
        return false;
    }
    // The input this typing went into closed under it (a send's answer closed the composer):
    // the rest of the sentence is no command. It stays spent until the user pauses.
    typedAt_ = now;
    if (verboseShortcutLogging())
        shortcutLog(QStringLiteral("keyDown combo=<typed> keyCode=- repeat=%1 outcome=spent")
                        .arg(event.isAutoRepeat() ? 1 : 0));
    return true;
}

EventMonitor::KeyDown *EventMonitor::keyDown(const QKeyEvent &event) {
    // The scan code names the physical key whatever the modifiers make of it; a press made by a
    // program rather than a keyboard has none.
    const quint32 scanCode = event.nativeScanCode();
    for (KeyDown &down : keysDown_) {
        if (scanCode != 0 ? down.scanCode == scanCode : down.key == event.key())
            return &down;
    }
    return nullptr;
}

EventMonitor::Press EventMonitor::notePress(const QKeyEvent &event) {
    KeyDown *down = keyDown(event);
    if (event.isAutoRepeat())
        return {true, down && down->spent};
    const bool override = event.type() == QEvent::ShortcutOverride;
    // A release of another key followed by this press was a release.
    keysDown_.removeIf([&](const KeyDown &each) { return &each != down && each.releasedAt; });
    down = keyDown(event);
    if (!down) {
        keysDown_.append(KeyDown{event.nativeScanCode(), event.key(), std::nullopt,
                                 override ? std::optional(false) : std::nullopt, false});
        return {};
    }
    bool repeat = true;
    if (!override && down->overrideWasRepeat) {
        // The press its shortcut override announced.
        repeat = *down->overrideWasRepeat;
    } else if (down->releasedAt) {
        // Let go and pressed again at one instant: the display repeating a held key.
        repeat = event.nativeScanCode() != 0 && event.timestamp() == *down->releasedAt;
    }
    down->releasedAt.reset();
    down->overrideWasRepeat = override ? std::optional(repeat) : std::nullopt;
    if (!repeat)
        down->spent = false;
    return {repeat, repeat && down->spent};
}

void EventMonitor::spend(const QKeyEvent &event) {
    if (KeyDown *down = keyDown(event))
        down->spent = true;
}

void EventMonitor::noteRelease(const QKeyEvent &event) {
    if (event.isAutoRepeat())
        return;
    KeyDown *down = keyDown(event);
    if (!down)
        return;
    if (event.nativeScanCode() != 0 && !releasesAreReal_) {
        down->releasedAt = event.timestamp();
        return;
    }
    keysDown_.removeIf([down](const KeyDown &each) { return &each == down; });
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
                spend(event);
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
