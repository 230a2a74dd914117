#pragma once

#include "model/KeyStroke.h"

#include <QList>

namespace kestrevale {

// What the user types to trigger a command: one stroke (a key or a chord) or several typed one
// after the other ("g" then "i").
struct KeySequence {
    QList<KeyStroke> strokes;

    KeySequence() = default;
    explicit KeySequence(QList<KeyStroke> strokes) : strokes(std::move(strokes)) {}
    // One combination text per stroke, each normalised: {"g", "i"} or {"mod+k"}.
    KeySequence(std::initializer_list<QString> combinations);
    static KeySequence fromTexts(const QStringList &combinations);

    // "⌘ K", "G then I"; empty for a sequence without strokes.
    QString displayText(KeyCapPlatform platform = hostKeyCapPlatform()) const;
    // One list of glyphs per stroke, for drawing one group of key caps per stroke.
    QList<QStringList> glyphGroups(KeyCapPlatform platform = hostKeyCapPlatform()) const;
    // "Command K", "G then I": the accessibility label of the key caps.
    QString spokenText(KeyCapPlatform platform = hostKeyCapPlatform()) const;

    bool operator==(const KeySequence &) const = default;
};

inline size_t qHash(const KeySequence &sequence, size_t seed = 0) {
    return qHashRange(sequence.strokes.begin(), sequence.strokes.end(), seed);
}

} // namespace kestrevale
