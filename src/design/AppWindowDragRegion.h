#pragma once

// The empty band of the custom title bar: dragging it moves the window, double-clicking it does
// what the user chose for title-bar double clicks (zoom unless told otherwise).

#include <QPoint>
#include <QWidget>

class QSettings;

namespace kestrevale {

class AppWindowDragRegion final : public QWidget {
    Q_OBJECT

public:
    explicit AppWindowDragRegion(QWidget *parent = nullptr);

    // Where the double-click preference is read; the application's settings when none is given.
    // Not owned.
    void setSettings(QSettings *settings) { settings_ = settings; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Drag { none, armed, following };

    void arm(const QMouseEvent &event);

    QSettings *settings_ = nullptr;
    Drag drag_ = Drag::none;
    QPoint pressGlobal_;
    QPoint startPosition_;
};

} // namespace kestrevale
