#pragma once

#include <QFont>

namespace kestrevale {

// The designs of the system font a caller may ask for.
enum class FontDesign { standard, serif, rounded, monospaced };

// The system UI font at `size` logical pixels (a point of the design is a logical pixel) and
// `weight`, in `design` when the desktop offers a face of that design; otherwise the plain system
// font of that size and weight. No rounded face exists on the desktop, so rounded is always plain.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal,
                 FontDesign design = FontDesign::standard);

// Holds `font`'s engine in Qt's font cache for as long as the application runs, so a view built
// anew finds it ready. Only on the window's thread; elsewhere it does nothing.
void keepFontEngine(const QFont &font);

} // namespace kestrevale
