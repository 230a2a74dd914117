#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kestrevale {

// One of the three drawn window buttons: a plain coloured circle, a shade brighter while the
// pointer is over it, with no glyph.
class WindowControlButton final : public QAbstractButton {
    Q_OBJECT
public:
    WindowControlButton(const QColor &fill, const QString &accessibilityLabel,
                        QWidget *parent = nullptr);

    QColor fill() const { return fill_; }
    bool isHovered() const { return hovered_; }
    // The circle's opacity: full while hovered.
    double fillOpacity() const { return hovered_ ? 1.0 : 0.96; }

    static constexpr int side = 14;

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor fill_;
    bool hovered_ = false;
};

} // namespace kestrevale
