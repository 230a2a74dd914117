#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

namespace kestrevale {

// The named symbols of the design, drawn from the Material Design Icons font that the build embeds.
// A name without an entry draws nothing: a missing icon must never stop a screen from showing.
struct AppSymbols {
    // The font's code point for `name`, or none when the table has no entry.
    static std::optional<char32_t> codepoint(QStringView name);
    // Every name the table maps, sorted.
    static QStringList names();
    // What stands for "run a command": the command key on macOS; elsewhere that key does not
    // exist, so a neutral prompt glyph.
    static QString commandSymbol();

    // Whether the embedded icon font loaded; without it no symbol draws.
    static bool isAvailable();
    // The icon font sized so a symbol of `size` points matches the visual size of text of that
    // size.
    static QFont font(qreal size);
    // The square a symbol of `size` occupies.
    static QSizeF boxSize(qreal size);

    static void draw(QPainter &painter, const QRectF &rect, QStringView name, qreal size,
                     const QColor &color, Qt::Alignment alignment = Qt::AlignCenter);
};

} // namespace kestrevale
