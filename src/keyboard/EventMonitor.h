#pragma once

#include "design/WindowFocusCoordinator.h"
#include "keyboard/KeysDown.h"
#include "keyboard/ShortcutResolver.h"
#include "keyboard/TypingAhead.h"
#include "keyboard/TypingRecord.h"
#include "model/ShortcutCommand.h"
#include "model/ShortcutContext.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVarLengthArray>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QInputMethodEvent;
class QKeyEvent;
class QWindow;

namespace kestrevale {

// Turns the key presses of the main window into commands of the catalog. It watches the whole
// application but acts only on presses addressed to the main window while no popup or modal
// dialog has the keyboard, at the window itself, before any widget sees them: each physical
// press is resolved once. A press that runs, disables or begins a command's key sequence is
// swallowed; any other press goes on to the focused control. A key held after it ran a command
// (h opening a prompt, c the composer) or pressed a focused button is spent: its repeats go
// nowhere until it is released.
//
// Whether a press is a repeat is decided here, for every press of the main window, from what
// the keys did rather than from the mark the display puts on the event: a press of a key that is
// still down since its last press is a repeat. On X the router asks the server to send a held key
// as presses alone (detectable auto-repeat), so every release is a real one, even as the
// accessibility bridge delivers it: the bridge holds each key event for the screen reader and
// passes on a copy without the display's time. Where the server does not do that, it sends each
// repeat as a release and a press stamped with one time, which Qt marks as a repeat only when
// both are already queued; that release is no release. A repeat that came unmarked goes on
// marked, so every control behind the router (a button pressed by Return, a menu button, a text
// field) sees one kind of repeat, and no repeat runs a menu shortcut. A menu the window opens is
// watched as the window is: the key that opened it chooses nothing in it until pressed again.
//
// Keys typed into a text input belong to it, the input's own keys included (Return in a body,
// Backspace, Delete, the arrows): when the input closes under the typing (a send's answer closes
// the composer, at once or while the user types on after Ctrl+Return), what follows runs no
// command until the user pauses or takes a way out of the input (Escape, Tab, a click, Return in
// a one-line field), and a key still held as the input closes acts on nothing until released.
// Text an input method writes into an input is typing as a key typed there is, though its keys
// never reach the window.
//
// Every act of the user's that no command of the catalog carries out (a click, a key that goes on
// to a control, a menu or a shortcut of the window) is told of, so that what waits on the user's
// last key knows they have moved on.
//
// A key that sends the keyboard to a text input (`/` to the search field, c to a new message's
// To), or a command key that sends it back to the list (Escape out of a field), has the keys after
// it resolved for that place at once, but the control there holds the keyboard only a turn or
// more later. The keys that reach the window meanwhile are held, in order, and handed on once it
// does, through the router as if they came then; they come so early when they are delivered late
// and together, as the accessibility bridge does whenever the screen reader's registry is slow to
// answer. When a text input never takes the keyboard, the keys held for it go nowhere and the
// caller is told; the keys held for the list go on to wherever the keyboard is.
//
// The command list and the context are read at every press, so a change of the model between the
// two strokes of a sequence keeps the first stroke. The shortcut system (menu key equivalents) is
// asked first by Qt; for a press the router will take, the router claims it then, so a menu
// shortcut on the same keys never runs as well.
class EventMonitor final : public QObject {
    Q_OBJECT

public:
    using CommandsProvider = std::function<QList<ShortcutCommand>()>;
    using ContextProvider = std::function<ShortcutContext()>;
    using Diagnostic = std::function<void(const QString &)>;

    struct Inputs {
        CommandsProvider commands;
        ContextProvider context;
        // Told of every press, before it is resolved: "eventMonitor:observed:<stroke>:<code>".
        Diagnostic onObservedEvent;
        // Told of the pending, disabled and ignored outcomes: "eventMonitor:<outcome>:<stroke>".
        Diagnostic onResolvedEvent;
        // Told of each key recorded as typing into a focused text input, and of each text an
        // input method writes into one.
        std::function<void()> onTyped;
        // Told of what the user does by hand that no command of the catalog carries out (those
        // are told of by their own runner): a click, a key that goes on to a control, a menu or
        // a shortcut of the window.
        std::function<void()> onAct;
        // Where the window's keyboard is going: the keys that come while it is on its way to a
        // text input wait for it.
        QPointer<const WindowFocusCoordinator> focus;
        // Told how many keys, held for a text input that never took the keyboard, went nowhere.
        std::function<void(int keys)> onKeysNotTaken;
    };

    static constexpr std::chrono::milliseconds defaultPendingReset{1000};
    // How long typing must stop before a key pressed after its input closed is a command again.
    static constexpr std::chrono::milliseconds defaultTypingPause{1000};
    // How long after a request for a text input the keys that come before it holds the keyboard
    // wait for it. A request older than that (one no input serves) holds no key.
    static constexpr std::chrono::milliseconds defaultTypingAheadLimit{2000};

    // Starts routing the presses of `window` at once (an event filter on the application).
    EventMonitor(QWidget &window, Inputs inputs, QObject *parent = nullptr);
    ~EventMonitor() override;

    // The stroke text of a key event ("e", "k+mod", "e+shift", "#"); shared with the views that
    // handle keys themselves.
    static QString combo(const QKeyEvent &event);
    // The key code that diagnostic texts carry (the Mac one, -1 when the key has none).
    static int diagnosticKeyCode(const QKeyEvent &event);
    // True while the focused widget takes typed text.
    static bool isEditableTextFocused();
    // Return, Enter (the keypad's too) or Space while a button holds the keyboard (and Down on a
    // menu button): the button's own keys.
    static bool isButtonPress(const QKeyEvent &event);
    // A press that belongs to the control holding the keyboard rather than to the catalog: a
    // button's own keys, and the arrows on any Tab stop but the thread list (a rail row, a
    // button, a link), which move through or act on that control.
    static bool belongsToFocusedControl(const QKeyEvent &event);
    // Set on a control whose arrows are the catalog's (the thread list): they move the selection.
    static constexpr const char *arrowsAreCommandsProperty = "kestrevaleArrowsAreCommands";

    // The strokes of an unfinished sequence, oldest first.
    const QStringList &pendingStrokes() const { return pendingStrokes_; }
    // How long an unfinished sequence waits for its next stroke, counted from its latest one.
    void setPendingResetInterval(std::chrono::milliseconds interval);
    void setTypingPause(std::chrono::milliseconds pause) { typing_.setPause(pause); }
    void setTypingAheadLimit(std::chrono::milliseconds limit) { typingAheadLimit_ = limit; }
    void resetPending();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool routes(const QObject *watched) const;
    static bool isPopupWindow(const QObject *object);
    // The request for the keyboard not yet served that keys wait for, if one is: one taking it to
    // a text input, or one that a command key sent to the list.
    struct AwaitedRequest {
        quint64 number = 0;
        std::chrono::steady_clock::time_point madeAt;
        // Its input holds the keyboard already (the coordinator learns it a little later).
        bool arrived = false;
        bool forText = true;
    };
    std::optional<AwaitedRequest> awaitedRequest();
    // A key press of the main window's begins: what is asked of the keyboard from now until the
    // next one (or until the loop waits) is its doing.
    void noteKeyBegins();
    void noteRequestsOfLatestKey();
    // True when the key event reaches the window while the keyboard is on its way where a key
    // before it sent it: it is held behind the ones before it.
    bool holdsAhead(QKeyEvent &event, quint64 order);
    // The order of the display's delivery: a press stands where the shortcut system first saw it
    // (its override comes straight from the display, while a screen reader's bridge passes the
    // press itself on later), everything else where it comes. An input method's text stands
    // behind every press seen so far.
    quint64 announce(const QKeyEvent &override);
    quint64 arrivalOrder(const QKeyEvent &event);
    quint64 textOrder();
    // The first press announced that has yet to come, if one is still awaited.
    std::optional<quint64> earliestAnnounced(TypingAhead::Clock::time_point now);
    // Hands on what is held as far as it may go now, or waits on.
    void goOnWithTheLine();
    // Hands on what is held, in order, up to a key that sends the keyboard on again or a key
    // typed earlier that has yet to come.
    void handOnHeld();
    // Starts holding keys when a request not yet served is taking the keyboard where they belong.
    bool beginsTypingAhead();
    std::chrono::milliseconds untilDeadline(TypingAhead::Clock::time_point now) const;
    // Hands the keys held on once the keyboard is there, or once a request for the list lapses;
    // drops them once a text input they wait for never takes it.
    void settleTypingAhead();
    void handOnTypingAhead();
    void endTypingAhead();
    // True when the platform's input method takes the held key handed on into the text input
    // that holds the keyboard now (it never saw it there).
    static bool composesHere(const QKeyEvent &event);
    // Hands on an input method's text held in the line.
    static void handOnText(QInputMethodEvent &text, QWindow &handle);
    // True when the press continues typing whose input has closed under it, and is swallowed.
    bool spendsTyping(const QKeyEvent &event);
    ShortcutMatch resolve(const QString &stroke, QList<ShortcutCommand> &commands) const;
    // True when the press is swallowed.
    bool handle(const QKeyEvent &event);
    // The press goes on to a control, a menu or a shortcut: false, for the filter to return.
    bool passOn(const QKeyEvent &event, const KeysDown::Press &press);
    void report(const Diagnostic &callback, const QString &text) const;

    QPointer<QWidget> window_;
    Inputs inputs_;
    KeysDown keysDown_;
    TypingRecord typing_;
    TypingAhead typingAhead_;
    std::chrono::milliseconds typingAheadLimit_ = defaultTypingAheadLimit;
    QTimer typingAheadDeadline_;
    // The held event being handed on, which goes through the router as it would have come; what
    // the router sends meanwhile is part of it.
    const QEvent *handingOn_ = nullptr;
    // The number of requests for the keyboard as the latest key press began, while its batch
    // lasts.
    std::optional<quint64> requestsBeforeKey_;
    // The presses whose shortcut override came and that have yet to come themselves, oldest
    // first.
    struct Announced {
        quint64 order = 0;
        quint32 scanCode = 0;
        int key = 0;
        TypingAhead::Clock::time_point at;
    };
    std::deque<Announced> announced_;
    // Places handed out in the order of delivery, so far.
    quint64 orders_ = 0;
    // Where the latest thing that came stands, and where each key down was pressed.
    quint64 lastArrival_ = 0;
    struct PressOrder {
        quint32 scanCode = 0;
        int key = 0;
        quint64 order = 0;
    };
    QVarLengthArray<PressOrder, 8> pressOrders_;
    QTimer announcedWait_;
    // Qt's queue of the display's events is being emptied ahead of an input method's text.
    bool flushingKeys_ = false;
    // The latest shortcut override looked at, until its press or a shortcut of the window comes.
    struct LookedAt {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode = 0;
        quint64 timestamp = 0;
        bool autoRepeat = false;
    };
    std::optional<LookedAt> lastOverride_;
    // The latest request a key of the user's made, by a command of the catalog or by a control's
    // own handling of the key (Escape or Return in a field).
    quint64 requestByKey_ = 0;
    // Requests up to this number have had the keys wait for them already.
    quint64 settledRequest_ = 0;
    QStringList pendingStrokes_;
    QTimer pendingReset_;
};

} // namespace kestrevale
