#include "design/TabOrder.h"

#include <QWidget>

namespace kestrevale {

void followShownOrder(QWidget &root) {
    // Children are listed in the order their parents' layouts place them, depth first.
    QWidget *previous = nullptr;
    for (QWidget *widget : root.findChildren<QWidget *>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->isWindow())
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace kestrevale
