/*
 * Renders a design symbol into a transparent 16-point pixmap at the application's pixel ratio and
 * wraps it as an icon.
 */
#include "workspace/common/SymbolIcon.h"

#include "design/AppSymbols.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace kestrevale {

QIcon symbolIcon(const QString &name, const QColor &color) {
    constexpr int side = 16;
    // Without an application object, the ratio falls back to 1.
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(side, side) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    AppSymbols::draw(painter, QRectF(0, 0, side, side), name, 13, color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace kestrevale
