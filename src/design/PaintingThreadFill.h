#pragma once

#include <QColor>
#include <QRegion>

class QPainter;

namespace kestrevale {

// Fills `area` with a colour, translucent or not, on the thread that paints. Qt's raster engine
// blends a fill of more than 96 rows in pieces on Qt's global thread pool and waits for them; on a
// machine of two busy cores the window's thread then waits milliseconds for those threads to be
// given a core, for a blend that takes a fraction of that. Blended in bands of at most 64 rows,
// each rectangle of the area stays on the painting thread.
void fillOnPaintingThread(QPainter &painter, const QRegion &area, const QColor &color);

} // namespace kestrevale
