#pragma once

#include <QWidget>

#include <functional>

namespace kestrevale {

class AppPanel;

// A modal card over a dimmed backdrop that covers its whole parent. The card is an `overlay`-level
// panel exactly `width` wide (height from its content), centred; a click on the backdrop outside
// the card calls `onDismiss` once, a click on the card goes to its content. Closing is the user's
// decision, made in `onDismiss`.
class AppOverlayContainer : public QWidget {
    Q_OBJECT
public:
    AppOverlayContainer(std::function<void()> onDismiss, int width, QWidget *content,
                        QWidget *parent = nullptr);

    AppPanel *card() const { return card_; }
    int cardWidth() const { return width_; }

    static constexpr int cardMargin = 28;

    QSize sizeHint() const override;
    // Sizes and centres the card for its content now. It follows its content by itself once
    // shown; a hidden container is placed this way.
    void placeCard();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool onBackdrop(const QPointF &position) const;

    std::function<void()> onDismiss_;
    int width_;
    AppPanel *card_;
    bool pressedOnBackdrop_ = false;
};

} // namespace kestrevale
