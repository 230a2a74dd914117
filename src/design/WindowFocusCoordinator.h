#pragma once

// Brokers between the application's idea of keyboard focus (a DesktopFocusTarget) and the focus
// widget of the main window. Inputs register under their target; the model asks for a target and
// hears, through one callback, whenever the focused target changes.

#include "model/WorkspaceEnumerations.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace kestrevale {

class WindowFocusCoordinator final : public QObject {
    Q_OBJECT

public:
    // Given the window's first responder (its focus widget, possibly none), the window and the
    // registered input, tells whether keyboard focus is on that input.
    using Matcher = std::function<bool(QWidget *firstResponder, QWidget *window, QWidget *owner)>;
    // Asks for focus on the input; the answer is only advisory, the next attempt checks again.
    using Maker = std::function<bool(QWidget *window, QWidget *owner)>;
    using FocusChangeCallback = std::function<void(std::optional<DesktopFocusTarget>)>;

    // Attempts are numbered from 0; the one numbered `lastAttempt` is the final one of a chain.
    static constexpr int lastAttempt = 80;
    static constexpr std::chrono::milliseconds defaultRetryInterval{50};

    explicit WindowFocusCoordinator(QObject *parent = nullptr);

    // The standard pair for a widget that takes focus itself: focus is on it only when the
    // window's focus widget exists and is the widget; the maker gives it focus.
    static Matcher focusWidgetIsOwner();
    static Maker giveOwnerFocus();

    void requestFocus(DesktopFocusTarget target);
    // `register` is a keyword, hence the longer name.
    void registerInput(DesktopFocusTarget target, QWidget *owner, Matcher matchesFirstResponder,
                       Maker makeFirstResponder);
    // Shorthand for the standard matcher and maker.
    void registerInput(DesktopFocusTarget target, QWidget *owner);
    void syncCurrentTargetWithFirstResponder();
    void noteFocusBegan(DesktopFocusTarget target);
    // Removes the target's registration when `owner` is none or is the registered input itself.
    void unregister(DesktopFocusTarget target, QWidget *owner);

    void setOnFocusChange(FocusChangeCallback callback) { onFocusChange_ = std::move(callback); }

    std::optional<DesktopFocusTarget> currentTarget() const { return currentTarget_; }
    std::optional<DesktopFocusTarget> pendingTarget() const { return pendingTarget_; }
    QWidget *window() const { return window_; }
    bool isRegistered(DesktopFocusTarget target) const { return registrations_.contains(target); }
    // True while the window's keyboard is on a shown control that is none of the registered
    // inputs (a button, a rail row, the reader): what had the keyboard is then no target.
    bool controlHoldsKeyboard() const;
    // The input registered under the target, if it still exists.
    QWidget *registeredInput(DesktopFocusTarget target) const;

    // Marks a part of the window whose controls all count as being in `zone` (the reader, the
    // composer), whichever of them Tab or a click gave the keyboard to.
    static void markZone(QWidget &part, FocusedZone zone);
    // The zone of the marked part that holds the window's focused control, when one does: what
    // the keyboard is in now, where no registered input has it.
    std::optional<FocusedZone> zoneOfFocusedControl() const;
    // How many requests were made so far: a request whose number is higher than one read earlier
    // was made since then.
    quint64 requestCount() const { return requestCount_; }
    // When the request not yet served was made.
    std::chrono::steady_clock::time_point pendingSince() const { return pendingSince_; }
    // Whether the input the request not yet served asks for holds the keyboard already (the
    // coordinator learns it on its next attempt, or from the input's own report).
    bool pendingInputHoldsKeyboard() const;
    // Whether the keyboard is where a request numbered `first` or later brought it: served, and
    // its input still holding it.
    bool servedSince(quint64 first) const;

    // Where the keyboard is at one moment: the input a request not yet served is taking it to,
    // else the control that holds it (none for nowhere); and how much had been typed by then.
    struct KeyboardPlace {
        std::optional<DesktopFocusTarget> heading;
        QPointer<QWidget> holder;
        bool held = false;
        quint64 typed = 0;
    };
    KeyboardPlace keyboardPlace() const;
    // Whether the keyboard is still where it was at `place`: headed for the same input or
    // arrived there, or on the same control (still nowhere) with no request for another input
    // since, and nothing typed since. Whatever wants the keyboard on the strength of where it
    // was then (the dialog an answer brings up, a view built anew after a read) takes it only
    // while this holds: once the user has moved it, a key of theirs has asked for another input,
    // or they have written on in the input that has it, it is theirs.
    bool keyboardStillAt(const KeyboardPlace &place) const;
    // A key was typed into a text input, or an input method wrote into one: the user is at work
    // there, even though the keyboard stays where it was.
    void noteTyped() {
        ++typedCount_;
        ++actCount_;
    }
    // The user did something by hand: a click, a key that went on to a control, a menu or a
    // shortcut of the window, a command of the catalog; whoever carries the act out notes it.
    // What waits on the user's last key (a key pressed before the results it acts on) acts only
    // while this count has not moved since.
    void noteUserAct() { ++actCount_; }
    quint64 actCount() const { return actCount_; }
    // A surface the model asked nothing for (a dialog an answer brings up) took the keyboard by
    // itself: an outstanding request was made while the keyboard was elsewhere, and lapses.
    void noteKeyboardTaken();

    // Tests shorten the pause between attempts.
    void setRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }

private:
    struct Registration {
        QPointer<QWidget> owner;
        Matcher matchesFirstResponder;
        Maker makeFirstResponder;
    };

    void setCurrentTarget(std::optional<DesktopFocusTarget> target);
    void scheduleFocusAttempt(DesktopFocusTarget target, QUuid requestID, int attempt);
    void attemptFocus(DesktopFocusTarget target, QUuid requestID, int attempt);
    void scheduleFocusRetry(DesktopFocusTarget target, QUuid requestID, int attempt);

    QPointer<QWidget> window_;
    std::map<DesktopFocusTarget, Registration> registrations_;
    QUuid pendingRequestID_ = QUuid::createUuid();
    std::optional<DesktopFocusTarget> pendingTarget_;
    std::optional<DesktopFocusTarget> currentTarget_;
    FocusChangeCallback onFocusChange_;
    std::chrono::milliseconds retryInterval_ = defaultRetryInterval;
    quint64 requestCount_ = 0;
    std::chrono::steady_clock::time_point pendingSince_;
    // The request that brought the keyboard to the current target, 0 when none did.
    quint64 servedRequest_ = 0;
    quint64 typedCount_ = 0;
    quint64 actCount_ = 0;
};

} // namespace kestrevale
