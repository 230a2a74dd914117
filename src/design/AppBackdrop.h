#pragma once

#include "design/ColorScheme.h"

#include <QWidget>

class QPainter;

namespace kestrevale {

// The window backdrop of the sign-in screen, the settings window and the root view: a diagonal
// wash under three soft radial glows.
class AppBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit AppBackdrop(QWidget *parent = nullptr);

    static void paint(QPainter &painter, const QRectF &rect, ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevale
