#pragma once

namespace kestrevale {

// Asks the X server to send a held key as presses alone, with one release when it is let go,
// instead of a release and a press for every repeat. Only then is each release the display
// sends a real one, whoever delivers it: the accessibility bridge holds every key event for the
// screen reader's registry and delivers a copy afterwards without the display's time, so a
// release and a press at one time can no longer be told apart from two presses of the key.
// True when the server confirmed it for this application's connection; false on any other
// display (Wayland, offscreen) or a server without the keyboard extension.
bool enableDetectableAutoRepeat();

} // namespace kestrevale
