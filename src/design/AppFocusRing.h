#pragma once

#include <QWidget>

namespace kestrevale {

// The focus ring of a control that draws no ring itself (one built of child views, or drawn
// without a bezel): an accent outline laid over the control while it has the keyboard, never
// taking the pointer. It belongs to the control and goes with it.
class AppFocusRing final : public QWidget {
    Q_OBJECT
public:
    // Rings `control` while it has the keyboard, with corners of `radius`.
    static AppFocusRing *attach(QWidget *control, qreal radius);

    static constexpr qreal lineWidth = 1.5;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AppFocusRing(QWidget *control, qreal radius);

    qreal radius_;
};

} // namespace kestrevale
