/*
 * Puts key names and combination texts into normal form, and maps tokens back to key-cap glyphs
 * and spoken names. fromText lower-cases the text, splits it at "+", trims and normalises each
 * piece through normalizedKeyName, then sorts the tokens. Because of this sorting, equality and
 * hashing of the combo text do not depend on the order the keys were typed. displayTokens reverses
 * the sorting for display by moving modifiers to the front. glyph and spokenName each map one
 * token, and only "mod" depends on the platform.
 */
#include "model/KeyStroke.h"

#include <algorithm>
#include <array>

namespace kestrevale {

// Lower-casing first makes "Esc", "ESC" and "esc" all match; every later comparison is against the
// lowered text.
QString normalizedKeyName(const QString &name) {
    const QString lowered = name.toLower();
    if (lowered == u"\x1b" || lowered == u"esc")
        return QStringLiteral("escape");
    if (lowered == u"\r" || lowered == u"\n" || lowered == u"\x03" || lowered == u"return" ||
        lowered == u"enter")
        return QStringLiteral("enter");
    // The private-use characters that key events carry for the arrow keys.
    if (lowered == u"\uf702" || lowered == u"left")
        return QStringLiteral("arrowleft");
    if (lowered == u"\uf703" || lowered == u"right")
        return QStringLiteral("arrowright");
    if (lowered == u"\uf700" || lowered == u"up")
        return QStringLiteral("arrowup");
    if (lowered == u"\uf701" || lowered == u"down")
        return QStringLiteral("arrowdown");
    // Only a single blank counts as the space bar; fromText depends on this by passing such a
    // piece untrimmed.
    if (lowered == u" ")
        return QStringLiteral("space");
    return lowered;
}

KeyStroke KeyStroke::fromText(const QString &text) {
    QStringList tokens;
    for (const QString &piece : text.toLower().split(u'+', Qt::SkipEmptyParts)) {
        // Blanks around a piece are spacing ("mod + esc"), except for a lone blank, which is the
        // space bar; a piece of blanks alone names no key.
        const QString trimmed = piece.trimmed();
        // Examples: " " trims to nothing, so the untrimmed piece goes in and gives "space". " esc
        // " gives "escape". A piece of two blanks is not recognised, comes back unchanged, and the
        // outer trim empties it, so it is dropped.
        const QString token = normalizedKeyName(trimmed.isEmpty() ? piece : trimmed).trimmed();
        if (!token.isEmpty())
            tokens.append(token);
    }
    // Sorting makes "mod+k" and "k+mod" both give "k+mod"; the order compares UTF-16 code units.
    std::sort(tokens.begin(), tokens.end());
    return KeyStroke{tokens.join(u'+')};
}

QStringList KeyStroke::displayTokens() const {
    // "cmd" is not listed here, so it stays among the other tokens in their sorted order.
    static constexpr std::array<QStringView, 6> modifierOrder{u"mod", u"control", u"ctrl",
                                                              u"alt", u"option",  u"shift"};
    const QStringList tokens = combo.split(u'+', Qt::SkipEmptyParts);
    QStringList ordered;
    // Each listed modifier is added once even if the combo repeats it. For example, "k+mod+shift"
    // gives mod, shift, k.
    for (const QStringView modifier : modifierOrder) {
        if (tokens.contains(modifier))
            ordered.append(modifier.toString());
    }
    // Tokens that are not modifiers keep their sorted order, including any duplicates.
    for (const QString &token : tokens) {
        if (std::find(modifierOrder.begin(), modifierOrder.end(), token) == modifierOrder.end())
            ordered.append(token);
    }
    return ordered;
}

// Unknown tokens are upper-cased, so "k" gives "K" and "f5" gives "F5".
QString KeyStroke::glyph(const QString &token, KeyCapPlatform platform) {
    if (token == u"mod")
        return platform == KeyCapPlatform::macOS ? QStringLiteral("⌘") : QStringLiteral("Ctrl");
    if (token == u"cmd")
        return QStringLiteral("⌘");
    if (token == u"control" || token == u"ctrl")
        return QStringLiteral("⌃");
    if (token == u"alt" || token == u"option")
        return QStringLiteral("⌥");
    if (token == u"shift")
        return QStringLiteral("⇧");
    if (token == u"arrowleft")
        return QStringLiteral("←");
    if (token == u"arrowright")
        return QStringLiteral("→");
    if (token == u"arrowup")
        return QStringLiteral("↑");
    if (token == u"arrowdown")
        return QStringLiteral("↓");
    if (token == u"escape")
        return QStringLiteral("Esc");
    if (token == u"space")
        return QStringLiteral("Space");
    if (token == u"enter")
        return QStringLiteral("↵");
    if (token == u"tab")
        return QStringLiteral("Tab");
    if (token == u"delete" || token == u"backspace")
        return QStringLiteral("⌫");
    return token.toUpper();
}

// Mirrors glyph token for token, so a key added to one should be added to the other. "enter" is
// spoken as "Return".
QString KeyStroke::spokenName(const QString &token, KeyCapPlatform platform) {
    if (token == u"mod")
        return platform == KeyCapPlatform::macOS ? QStringLiteral("Command")
                                                 : QStringLiteral("Control");
    if (token == u"cmd")
        return QStringLiteral("Command");
    if (token == u"control" || token == u"ctrl")
        return QStringLiteral("Control");
    if (token == u"alt" || token == u"option")
        return QStringLiteral("Option");
    if (token == u"shift")
        return QStringLiteral("Shift");
    if (token == u"arrowleft")
        return QStringLiteral("Left Arrow");
    if (token == u"arrowright")
        return QStringLiteral("Right Arrow");
    if (token == u"arrowup")
        return QStringLiteral("Up Arrow");
    if (token == u"arrowdown")
        return QStringLiteral("Down Arrow");
    if (token == u"escape")
        return QStringLiteral("Escape");
    if (token == u"space")
        return QStringLiteral("Space");
    if (token == u"enter")
        return QStringLiteral("Return");
    if (token == u"tab")
        return QStringLiteral("Tab");
    if (token == u"delete" || token == u"backspace")
        return QStringLiteral("Delete");
    return token.toUpper();
}

} // namespace kestrevale
