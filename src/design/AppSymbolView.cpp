/*
 * Shows one named symbol in a fixed-size widget whose hint is the symbol's box, painting it with
 * the colour resolved against the widget at each paint.
 */
#include "design/AppSymbolView.h"

#include "design/AppSymbols.h"

#include <QPainter>

namespace kestrevale {

AppSymbolView::AppSymbolView(const QString &name, qreal size, const DynamicColor &color,
                             QWidget *parent)
    : QWidget(parent), name_(name), size_(size), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppSymbolView::setName(const QString &name) {
    name_ = name;
    // Repaint only: the box depends on the size, not the name, so geometry stays as it is.
    update();
}

void AppSymbolView::setColor(const DynamicColor &color) {
    color_ = color;
    update();
}

QSize AppSymbolView::sizeHint() const {
    return AppSymbols::boxSize(size_).toSize();
}

void AppSymbolView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    AppSymbols::draw(painter, QRectF(rect()), name_, size_, color_.resolve(this));
}

} // namespace kestrevale
