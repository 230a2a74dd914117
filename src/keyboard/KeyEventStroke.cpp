/*
 * Turns a Qt key and its modifiers into two things: the stroke text that the command catalog
 * compares against, and the Mac virtual key code that diagnostic texts carry. strokeForKey builds
 * on keyNameForKey, which tries namedKey first and falls back to the key's printable character.
 * strokeForKey leaves out the shift token for the symbols in shiftImpliedSymbols. macKeyCode looks
 * in the keypad switch first when the keypad modifier is set, then in the printable table, then in
 * a switch of named keys, and gives -1 when none knows the key.
 */
#include "keyboard/KeyEventStroke.h"

#include "model/KeyStroke.h"

#include <array>

namespace kestrevale {

namespace {

// Mac virtual key codes of the printable ASCII keys on a US layout, indexed from the space
// character; a shifted symbol reports the key it is typed on.
constexpr std::array<int, 0x7f - 0x20> printableMacKeyCodes{{
    49,                                                 // space
    18,                                                 // !
    39,                                                 // "
    20,                                                 // #
    21,                                                 // $
    23,                                                 // %
    26,                                                 // &
    39,                                                 // '
    25,                                                 // (
    29,                                                 // )
    28,                                                 // *
    24,                                                 // +
    43,                                                 // ,
    27,                                                 // -
    47,                                                 // .
    44,                                                 // /
    29, 18, 19, 20, 21, 23, 22, 26, 28, 25,             // 0 to 9
    41,                                                 // :
    41,                                                 // ;
    43,                                                 // <
    24,                                                 // =
    47,                                                 // >
    44,                                                 // ?
    19,                                                 // @
    0,  11, 8,  2,  14, 3,  5,  4,  34, 38, 40, 37, 46, // A to M
    45, 31, 35, 12, 15, 1,  17, 32, 9,  13, 7,  16, 6,  // N to Z
    33,                                                 // [
    42,                                                 // backslash
    30,                                                 // ]
    22,                                                 // ^
    27,                                                 // _
    50,                                                 // `
    0,  11, 8,  2,  14, 3,  5,  4,  34, 38, 40, 37, 46, // a to m (not reported by Qt)
    45, 31, 35, 12, 15, 1,  17, 32, 9,  13, 7,  16, 6,  // n to z
    33,                                                 // {
    42,                                                 // |
    30,                                                 // }
    50,                                                 // ~
}};

// Gives -1 for keys that are not on the keypad, so macKeyCode falls through to its general tables.
// For example, a keypad Home with Num Lock off is not in this switch, so it gets the ordinary Home
// code, 115.
int keypadMacKeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_0:
        return 82;
    case Qt::Key_1:
        return 83;
    case Qt::Key_2:
        return 84;
    case Qt::Key_3:
        return 85;
    case Qt::Key_4:
        return 86;
    case Qt::Key_5:
        return 87;
    case Qt::Key_6:
        return 88;
    case Qt::Key_7:
        return 89;
    case Qt::Key_8:
        return 91;
    case Qt::Key_9:
        return 92;
    case Qt::Key_Period:
        return 65;
    case Qt::Key_Asterisk:
        return 67;
    case Qt::Key_Plus:
        return 69;
    case Qt::Key_Slash:
        return 75;
    case Qt::Key_Minus:
        return 78;
    case Qt::Key_Equal:
        return 81;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return 76;
    case Qt::Key_Clear:
        return 71;
    default:
        return -1;
    }
}

} // namespace

// These keys get names because their Qt values lie above the printable range, where keyNameForKey
// would otherwise return empty. Return and Enter share "enter", so a catalog sequence written with
// either matches both keys.
QString namedKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("enter");
    case Qt::Key_Escape:
        return QStringLiteral("escape");
    case Qt::Key_Left:
        return QStringLiteral("arrowleft");
    case Qt::Key_Right:
        return QStringLiteral("arrowright");
    case Qt::Key_Down:
        return QStringLiteral("arrowdown");
    case Qt::Key_Up:
        return QStringLiteral("arrowup");
    default:
        return {};
    }
}

QString keyNameForKey(int qtKey) {
    QString name = namedKey(qtKey);
    // A named key wins before any character lookup, so the arrows and Escape never reach the code
    // point path.
    if (!name.isEmpty())
        return name;
    // Qt gives printable keys their Unicode code point and every other key a value from
    // 0x01000000 up.
    if (qtKey <= 0 || qtKey >= 0x01000000 || !QChar::isPrint(char32_t(qtKey)))
        return {};
    // The int is read as a single UTF-32 unit. The check above has already confined it to a
    // printable code point below 0x01000000. trimmed drops any surrounding whitespace that the
    // normalisation leaves.
    return normalizedKeyName(QString::fromUcs4(reinterpret_cast<const char32_t *>(&qtKey), 1))
        .trimmed();
}

// The set is built once, on the first call, as a function-local static. It is compared against the
// key name, not the modifiers. For example, Shift+3 on a US layout reports "#", which gives the
// stroke "#" rather than "shift+#".
const QSet<QString> &shiftImpliedSymbols() {
    static const QSet<QString> symbols{
        QStringLiteral("#"), QStringLiteral("?"),  QStringLiteral("+"), QStringLiteral("_"),
        QStringLiteral(":"), QStringLiteral("\""), QStringLiteral("{"), QStringLiteral("}"),
        QStringLiteral("|"), QStringLiteral("<"),  QStringLiteral(">"), QStringLiteral("~"),
        QStringLiteral("!")};
    return symbols;
}

QString strokeForKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    const QString key = keyNameForKey(qtKey);
    QString combination;
    // Off macOS, Meta adds no token, so a Super-key combination resolves as the bare key.
    bool mod = modifiers.testFlag(Qt::ControlModifier);
#ifdef Q_OS_MACOS
    // Qt calls the Command key Control and the Control key Meta; both are "mod" there.
    mod = mod || modifiers.testFlag(Qt::MetaModifier);
#endif
    if (mod)
        combination += QStringLiteral("mod+");
    // For Shift+E the name is "e", which is not in the set, so the text becomes "shift+e". For
    // Shift+/ Qt reports "?", which is in the set, so no shift token is added. A key with no name
    // (Tab) still gets its modifier tokens followed by an empty key.
    if (modifiers.testFlag(Qt::ShiftModifier) && !shiftImpliedSymbols().contains(key))
        combination += QStringLiteral("shift+");
    if (modifiers.testFlag(Qt::AltModifier))
        combination += QStringLiteral("alt+");
    combination += key;
    // One normalisation with the catalog's own, so that "+" (the separator) and blanks behave
    // the same on both sides.
    return KeyStroke::fromText(combination).combo;
}

int macKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    // The keypad is checked first because keypad digits share their Qt values with the main-row
    // digits. For example, keypad 5 arrives as Qt::Key_5 with KeypadModifier and gives 87, where
    // the printable table would give 23.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        const int code = keypadMacKeyCode(qtKey);
        if (code >= 0)
            return code;
    }
    // The index is the key minus 0x20. For example, Qt::Key_A (0x41) gives index 33, whose entry
    // is 0. Letters arrive upper case, so the lower-case rows of the table are not reached through
    // Qt keys.
    if (qtKey >= 0x20 && qtKey < 0x7f)
        return printableMacKeyCodes[size_t(qtKey - 0x20)];
    // Keys outside the printable range. Here Return and Enter get different codes, although
    // namedKey gives both the same name.
    switch (qtKey) {
    case Qt::Key_Return:
        return 36;
    case Qt::Key_Enter:
        return 76;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 48;
    case Qt::Key_Backspace:
        return 51;
    case Qt::Key_Escape:
        return 53;
    case Qt::Key_Delete:
        return 117;
    case Qt::Key_Home:
        return 115;
    case Qt::Key_End:
        return 119;
    case Qt::Key_PageUp:
        return 116;
    case Qt::Key_PageDown:
        return 121;
    case Qt::Key_Help:
        return 114;
    case Qt::Key_Left:
        return 123;
    case Qt::Key_Right:
        return 124;
    case Qt::Key_Down:
        return 125;
    case Qt::Key_Up:
        return 126;
    case Qt::Key_F1:
        return 122;
    case Qt::Key_F2:
        return 120;
    case Qt::Key_F3:
        return 99;
    case Qt::Key_F4:
        return 118;
    case Qt::Key_F5:
        return 96;
    case Qt::Key_F6:
        return 97;
    case Qt::Key_F7:
        return 98;
    case Qt::Key_F8:
        return 100;
    case Qt::Key_F9:
        return 101;
    case Qt::Key_F10:
        return 109;
    case Qt::Key_F11:
        return 103;
    case Qt::Key_F12:
        return 111;
    default:
        return -1;
    }
}

// The lock keys count as modifiers too, so pressing Caps Lock or Num Lock on its own is never
// resolved as a stroke.
bool isModifierKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace kestrevale
