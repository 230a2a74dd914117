#pragma once

#include <QFont>

#include <functional>

namespace kestrevale {

// The designs of the system font a caller may ask for.
enum class FontDesign { standard, serif, rounded, monospaced };

// The system UI font at `size` logical pixels (a point of the design is a logical pixel) and
// `weight`, in `design` when the desktop offers a face of that design; otherwise the plain system
// font of that size and weight. No rounded face exists on the desktop, so rounded is always plain.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal,
                 FontDesign design = FontDesign::standard);

// Which of the design's builders a kept font comes from.
enum class KeptFontSource : quint8 { systemFont, symbolFont };

// The font `build` makes for `source` at `variant` (its size and the like). On the window's
// thread it is built once and handed out from then on, its engine kept in Qt's font cache for as
// long as the application runs, so a view built anew finds it ready; on any other thread it is
// built afresh each time.
QFont keptFont(KeptFontSource source, quint32 variant, const std::function<QFont()> &build);

} // namespace kestrevale
