/*
 * Turns combination texts into key sequences and renders them for display or for speech. Each text
 * is first put into normal form by KeyStroke::fromText, so sequences typed differently but naming
 * the same keys compare and hash equal. Rendering walks the strokes in order, takes each stroke's
 * tokens with modifiers first, and maps each token through KeyStroke::glyph or
 * KeyStroke::spokenName.
 */
#include "model/KeySequence.h"

namespace kestrevale {

namespace {

// Shared by displayText and spokenText, which pass a static name function; tokens join with a
// blank and strokes with " then ". For example, {"k+mod"} on macOS gives "⌘ K", and {"g", "i"}
// gives "G then I". No strokes gives an empty text.
template <typename Name>
QString joinedStrokes(const QList<KeyStroke> &strokes, KeyCapPlatform platform, Name name) {
    QStringList texts;
    texts.reserve(strokes.size());
    for (const KeyStroke &stroke : strokes) {
        QStringList names;
        for (const QString &token : stroke.displayTokens())
            names.append(name(token, platform));
        texts.append(names.join(u' '));
    }
    return texts.join(QStringLiteral(" then "));
}

} // namespace

// Each text is normalised, so {"Mod+K"} and {"k+mod"} give equal sequences.
KeySequence::KeySequence(std::initializer_list<QString> combinations) {
    strokes.reserve(qsizetype(combinations.size()));
    for (const QString &combination : combinations)
        strokes.append(KeyStroke::fromText(combination));
}

KeySequence KeySequence::fromTexts(const QStringList &combinations) {
    QList<KeyStroke> strokes;
    strokes.reserve(combinations.size());
    for (const QString &combination : combinations)
        strokes.append(KeyStroke::fromText(combination));
    return KeySequence(std::move(strokes));
}

QString KeySequence::displayText(KeyCapPlatform platform) const {
    return joinedStrokes(strokes, platform, &KeyStroke::glyph);
}

// Uses the same token order and glyphs as displayText, but keeps each stroke as its own list.
QList<QStringList> KeySequence::glyphGroups(KeyCapPlatform platform) const {
    QList<QStringList> groups;
    groups.reserve(strokes.size());
    for (const KeyStroke &stroke : strokes) {
        QStringList glyphs;
        for (const QString &token : stroke.displayTokens())
            glyphs.append(KeyStroke::glyph(token, platform));
        groups.append(glyphs);
    }
    return groups;
}

QString KeySequence::spokenText(KeyCapPlatform platform) const {
    return joinedStrokes(strokes, platform, &KeyStroke::spokenName);
}

} // namespace kestrevale
