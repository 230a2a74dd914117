#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace kestrevale {

// A small indeterminate spinner: twelve ticks fading around a 16-point circle. It turns only
// while it is shown.
class ActivityIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit ActivityIndicator(QWidget *parent = nullptr);

    static constexpr int side = 16;

    bool isAnimating() const { return timer_.isActive(); }
    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer timer_;
    int step_ = 0;
};

} // namespace kestrevale
