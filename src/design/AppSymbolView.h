#pragma once

#include "design/DynamicColor.h"

#include <QWidget>

namespace kestrevale {

// One named symbol at a size, in a light/dark colour resolved when painted.
class AppSymbolView : public QWidget {
    Q_OBJECT
public:
    AppSymbolView(const QString &name, qreal size, const DynamicColor &color,
                  QWidget *parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString &name);
    DynamicColor color() const { return color_; }
    void setColor(const DynamicColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString name_;
    qreal size_;
    DynamicColor color_;
};

} // namespace kestrevale
