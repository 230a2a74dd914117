#pragma once

#include <QVarLengthArray>

#include <optional>

class QKeyEvent;

namespace kestrevale {

// The keys of the main window that are down, as the router learns them from what the keys did
// rather than from the mark the display puts on a press: a press of a key still down since its
// last press is a repeat. A key is spent when its press ran something that does not repeat (a
// command that opens a surface, a button) or when the input it was held in closed under it: its
// repeats go nowhere until it is released.
class KeysDown {
public:
    struct Press {
        bool repeat = false;
        bool spent = false;
    };

    // `releasesAreReal`: the display sends a held key as presses alone, so every release it sends
    // is one.
    explicit KeysDown(bool releasesAreReal) : releasesAreReal_(releasesAreReal) {}

    // Records a press and tells whether it repeats a key still down, and whether that key is
    // spent.
    Press notePress(const QKeyEvent &event);
    // What a press would be, recorded now: the shortcut system's early look at a press comes
    // straight from the display, while the press itself (and the release before it) may come
    // later, as a screen reader's bridge passes them on; only the press and release themselves
    // tell what is down.
    Press peekPress(const QKeyEvent &event) const;
    void noteRelease(const QKeyEvent &event);
    // The key of `event` acts on nothing more until it is released.
    void spend(const QKeyEvent &event);
    // Every key down now acts on nothing more until it is released.
    void spendAll();
    // The keyboard went to another window: the releases of the keys down now never come here.
    void clear() { keys_.clear(); }

private:
    // A key that went down and has not come up for sure.
    struct KeyDown {
        quint32 scanCode = 0;
        int key = 0;
        // An unmarked release with the display's time: it was a release only if the next press of
        // the key comes at another time.
        std::optional<quint64> releasedAt;
        bool spent = false;
    };

    KeyDown *find(const QKeyEvent &event);

    bool releasesAreReal_ = false;
    // Few keys are down at once: no allocation per press.
    QVarLengthArray<KeyDown, 8> keys_;
};

} // namespace kestrevale
