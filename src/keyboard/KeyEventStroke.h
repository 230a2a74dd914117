#pragma once

// How one key press becomes a stroke text ("e", "k+mod", "e+shift", "#", "arrowdown"), the same
// form the command catalog's key sequences are normalised to, so the two compare as plain
// strings. Built from the pressed key and the modifiers only: the event's text is useless once
// Control is held (it becomes a control character) and depends on the input method.

#include <QSet>
#include <QString>
#include <Qt>

namespace kestrevale {

// The key names of the keys whose character is no use as a name (Return, keypad Enter, Escape,
// the arrows); empty for every other key.
QString namedKey(int qtKey);

// The key's own name: a named key's name, else its character, normalised and lower-cased
// ("Shift+E" reports the key E, which gives "e"; "Shift+3" on a US layout reports "#"). Keys
// without a character (Tab, Delete, function keys) give an empty name.
QString keyNameForKey(int qtKey);

// Symbols that need Shift to be typed, so the symbol already says that Shift was held.
const QSet<QString> &shiftImpliedSymbols();

// The stroke text of a key with modifiers: "mod" for Control (the Command key on macOS, where the
// Control key counts as well), "shift" unless the symbol implies it, "alt", then the key name,
// sorted and joined by "+". Keypad, group-switch and Meta (on Linux, the Super key) give no token.
QString strokeForKey(int qtKey, Qt::KeyboardModifiers modifiers);

// The Mac virtual key code of a key on a US layout, which diagnostic texts carry so that they
// read the same on every platform; -1 for keys without one.
int macKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

// Shift, Control, Alt, Meta and the like pressed on their own: not a key press to resolve.
bool isModifierKey(int qtKey);

} // namespace kestrevale
