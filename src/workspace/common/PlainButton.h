#pragma once

#include "design/DynamicColor.h"

#include <QAbstractButton>
#include <QFont>

namespace kestrevale {

// A button drawn as its title alone, without a bezel; dimmed while disabled. Its accessible name
// is its title. It is a Tab stop and shows a ring around its title while it has the keyboard.
class PlainButton final : public QAbstractButton {
    Q_OBJECT

public:
    PlainButton(const QString &title, const QFont &font, const DynamicColor &color,
                QWidget *parent = nullptr);

    void setTitle(const QString &title);

    static constexpr QSize ringInset{5, 3};
    static constexpr qreal focusRingWidth = 1.5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor color_;
};

} // namespace kestrevale
