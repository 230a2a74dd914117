#pragma once

// Resizes a frameless window from its edges and corners: the platform's own resize when it
// offers one, else by following the mouse.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

namespace kestrevale {

class WindowEdgeResizer final : public QObject {
    Q_OBJECT

public:
    // How far into the window an edge reaches, in logical pixels.
    static constexpr int borderWidth = 6;

    explicit WindowEdgeResizer(QObject *parent = nullptr);
    ~WindowEdgeResizer() override;

    // Starts resizing `window` from its edges; none stops.
    void attach(QWidget *window);

    // The edges under `position` (window coordinates) of a window of `size`.
    static Qt::Edges edgesAt(QPoint position, QSize size, int border = borderWidth);
    // `start` dragged by `delta` at `edges`, kept within the size limits; the opposite edges stay.
    static QRect resizedGeometry(const QRect &start, Qt::Edges edges, QPoint delta, QSize minimum,
                                 QSize maximum);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool resizable() const;
    void showEdgeCursor(Qt::Edges edges);
    void followPlatformWindow();
    void detach();

    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    // A resize this object follows itself, when the platform has none to offer.
    Qt::Edges draggedEdges_;
    QPoint pressGlobal_;
    QRect startGeometry_;
    bool cursorOverridden_ = false;
};

} // namespace kestrevale
