#pragma once

// One key combination in normal form, shared by the command catalog and the key router: its
// lower-case tokens sorted and joined by "+" ("k+mod", "enter+mod", "l+mod+shift", "escape").

#include <QHash>
#include <QString>
#include <QStringList>

namespace kestrevale {

// The canonical token of one key name or of a key event's characters: escape, enter, the
// arrows and space by their names; anything else lower-cased. Does not trim.
QString normalizedKeyName(const QString &name);

// Whose key caps to draw. "mod" is the Command key on macOS and Control elsewhere.
enum class KeyCapPlatform { macOS, other };

constexpr KeyCapPlatform hostKeyCapPlatform() {
#ifdef Q_OS_MACOS
    return KeyCapPlatform::macOS;
#else
    return KeyCapPlatform::other;
#endif
}

struct KeyStroke {
    QString combo;

    // Case folded, split at "+" (empty pieces dropped), each piece trimmed and normalised,
    // tokens sorted: "Mod + K", "k+mod" and "mod++k" all give "k+mod"; "+" gives "".
    static KeyStroke fromText(const QString &text);

    // Modifiers first, each once, in the order mod, control, ctrl, alt, option, shift; then the
    // other tokens as they stand.
    QStringList displayTokens() const;

    static QString glyph(const QString &token, KeyCapPlatform platform = hostKeyCapPlatform());
    static QString spokenName(const QString &token, KeyCapPlatform platform = hostKeyCapPlatform());

    bool operator==(const KeyStroke &) const = default;
};

inline size_t qHash(const KeyStroke &stroke, size_t seed = 0) {
    return qHash(stroke.combo, seed);
}

} // namespace kestrevale
