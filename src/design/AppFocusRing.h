#pragma once

#include <QColor>
#include <QEvent>
#include <QWidget>

class QPainter;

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

    // Draws a ring of `width` just inside `area`, with corners of `radius` (at most half its
    // shorter side), in `color` at 90% opacity. Every control that draws its own ring draws it
    // through here, so all rings look alike.
    static void paint(QPainter &painter, const QRectF &area, qreal width, qreal radius,
                      QColor color);

    // Asks a control which part of it shows whether it has the keyboard; a control that draws
    // its ring on a part of itself answers by setting `area` (in its own coordinates) and
    // accepting.
    class AreaQuery final : public QEvent {
    public:
        AreaQuery();
        static QEvent::Type eventType();
        QRect area;
    };
    // The part of `control` that shows whether it has the keyboard: the whole control unless it
    // names a part.
    static QRect focusLookArea(QWidget &control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AppFocusRing(QWidget *control, qreal radius);

    qreal radius_;
};

} // namespace kestrevale
