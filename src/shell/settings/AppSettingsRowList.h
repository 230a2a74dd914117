#pragma once

#include <QList>
#include <QWidget>

namespace kestrevale {

// The rows of a settings group one under the other, a hairline divider between each two.
QWidget *settingsRowList(const QList<QWidget *> &rows);

} // namespace kestrevale
