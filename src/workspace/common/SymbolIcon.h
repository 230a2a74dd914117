#pragma once

#include <QIcon>

namespace kestrevale {

// A design symbol as a menu icon, drawn in the menu's text colour.
QIcon symbolIcon(const QString &name, const QColor &color);

} // namespace kestrevale
