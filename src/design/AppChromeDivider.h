#pragma once

#include <QWidget>

namespace kestrevale {

// A one-point hairline: horizontal ones span the row they sit in, vertical ones the column.
class AppChromeDivider : public QWidget {
    Q_OBJECT
public:
    explicit AppChromeDivider(Qt::Orientation axis, QWidget *parent = nullptr);

    Qt::Orientation axis() const { return axis_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation axis_;
};

} // namespace kestrevale
