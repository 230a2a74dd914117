#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QKeyEvent;

namespace kestrevale {

// The typing into text inputs, as the key router follows it. Keys typed into an input belong to
// it, the input's own keys included (Return in a multi-line body, Backspace, Delete, the arrows,
// its chords). When the input closes under the typing (a send's answer closes the composer), the
// letters and input keys that follow are still that typing, and act on nothing, until the user
// pauses or takes a way out: Escape, Tab, a click, or Return in a one-line field.
class TypingRecord {
public:
    using Clock = std::chrono::steady_clock;

    // `onTyped` is told of each key recorded as typing into a focused text input.
    explicit TypingRecord(std::chrono::milliseconds pause, std::function<void()> onTyped = {})
        : pause_(pause), onTyped_(std::move(onTyped)) {}

    // True for a widget that takes typed text.
    static bool isTextInput(const QWidget *widget);
    // A key that writes a character (a letter, a digit, punctuation, Space), with no chord.
    static bool isTypingKey(const QKeyEvent &event);

    void setPause(std::chrono::milliseconds pause) { pause_ = pause; }

    // A press of the main window, `focus` holding the keyboard. True when the press continues
    // typing whose input closed under it: it goes nowhere.
    bool notePress(const QKeyEvent &event, const QWidget *focus);
    // An input method wrote text into `input` (its keys never reach the window): typing, as a
    // key typed there is.
    void noteCommit(const QWidget *input);
    // The keyboard went to `now`. True when it left the text input it was in: the keys held
    // there act on nothing until released.
    bool noteFocus(const QWidget *now);
    // The user moved on by hand (a click, another window): what they type next is meant for
    // where they are.
    void end() { typedAt_.reset(); }

private:
    // Escape, Tab, or Return in a one-line input: the user's own way out of it.
    bool leaves(const QKeyEvent &event) const;
    // A key that types or edits in the input: a writing key, Backspace, Delete, a caret key, and
    // Return in a multi-line input.
    bool isInputKey(const QKeyEvent &event) const;

    std::chrono::milliseconds pause_;
    std::function<void()> onTyped_;
    // The latest key typed into a text input, or gone nowhere after that input closed.
    std::optional<Clock::time_point> typedAt_;
    // The input the typing went into takes several lines: Return there is a new line.
    bool multiLine_ = false;
    // The text input holding the keyboard, if one does; `inInput_` stays set when it is deleted
    // while it holds the keyboard.
    QPointer<const QWidget> input_;
    bool inInput_ = false;
};

} // namespace kestrevale
