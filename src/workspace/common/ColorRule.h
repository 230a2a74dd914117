#pragma once

#include "design/DynamicColor.h"

#include <QWidget>

namespace kestrevale {

// A filled rectangle in one light/dark colour: the reader's rules and the quoted-history bar.
// Its fixed side is `thickness`; it stretches along the other.
class ColorRule final : public QWidget {
    Q_OBJECT

public:
    ColorRule(Qt::Orientation axis, int thickness, const DynamicColor &color,
              QWidget *parent = nullptr);

    DynamicColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor color_;
};

} // namespace kestrevale
