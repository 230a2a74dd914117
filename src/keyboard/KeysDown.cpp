#include "keyboard/KeysDown.h"

#include <QKeyEvent>

namespace kestrevale {

KeysDown::KeyDown *KeysDown::find(const QKeyEvent &event) {
    // The scan code names the physical key whatever the modifiers make of it; a press made by a
    // program rather than a keyboard has none.
    const quint32 scanCode = event.nativeScanCode();
    for (KeyDown &down : keys_) {
        if (scanCode != 0 ? down.scanCode == scanCode : down.key == event.key())
            return &down;
    }
    return nullptr;
}

KeysDown::Press KeysDown::notePress(const QKeyEvent &event) {
    KeyDown *down = find(event);
    if (event.isAutoRepeat())
        return {true, down && down->spent};
    // A release of another key followed by this press was a release.
    keys_.removeIf([&](const KeyDown &each) { return &each != down && each.releasedAt; });
    down = find(event);
    if (!down) {
        keys_.append(KeyDown{event.nativeScanCode(), event.key(), std::nullopt, false});
        return {};
    }
    bool repeat = true;
    if (down->releasedAt) {
        // Let go and pressed again at one instant: the display repeating a held key.
        repeat = event.nativeScanCode() != 0 && event.timestamp() == *down->releasedAt;
    }
    down->releasedAt.reset();
    if (!repeat)
        down->spent = false;
    return {repeat, repeat && down->spent};
}

KeysDown::Press KeysDown::peekPress(const QKeyEvent &event) const {
    KeysDown now = *this;
    return now.notePress(event);
}

void KeysDown::noteRelease(const QKeyEvent &event) {
    if (event.isAutoRepeat())
        return;
    KeyDown *down = find(event);
    if (!down)
        return;
    if (event.nativeScanCode() != 0 && !releasesAreReal_) {
        down->releasedAt = event.timestamp();
        return;
    }
    keys_.removeIf([down](const KeyDown &each) { return &each == down; });
}

void KeysDown::spend(const QKeyEvent &event) {
    if (KeyDown *down = find(event))
        down->spent = true;
}

void KeysDown::spendAll() {
    for (KeyDown &down : keys_)
        down.spent = true;
}

} // namespace kestrevale
