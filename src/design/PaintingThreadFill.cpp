#include "design/PaintingThreadFill.h"

#include <QPainter>

#include <algorithm>

namespace kestrevale {

namespace {

// The raster engine keeps a blend of fewer than 96 rows (spans) on the calling thread.
constexpr int bandRows = 64;

} // namespace

void fillOnPaintingThread(QPainter &painter, const QRegion &area, const QColor &color) {
    for (const QRect &rect : area) {
        for (int top = rect.top(); top <= rect.bottom(); top += bandRows) {
            const int rows = std::min(bandRows, rect.bottom() - top + 1);
            painter.fillRect(QRect(rect.left(), top, rect.width(), rows), color);
        }
    }
}

} // namespace kestrevale
