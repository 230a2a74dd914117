#pragma once

#include <QWidget>

namespace kestrevale {

class AppButton;
class AppWindowDragRegion;
class DeferredSync;
class DesktopAppModel;
class WindowChromeController;
class WindowControlButton;

// The 46-point band across the top of the workspace, in place of the system title bar: a drag
// region under it all, the close, minimise and zoom circles and the sidebar toggle. It has no
// background of its own; while the rail is shown the buttons sit in a cluster as wide as the
// rail.
class CustomTitlebarChrome final : public QWidget {
    Q_OBJECT
public:
    CustomTitlebarChrome(DesktopAppModel &model, WindowChromeController &chrome,
                         QWidget *parent = nullptr);

    static constexpr int bandHeight = 46;
    static constexpr int clusterInset = 14;
    static constexpr int clusterSpacing = 12;
    static constexpr int buttonSpacing = 8;

    // The width the rail takes right now (it runs between 0 and 250 while the rail slides), so
    // the cluster widens and narrows with it.
    void setRailWidth(int width);

    AppWindowDragRegion *dragRegion() const { return dragRegion_; }
    WindowControlButton *closeButton() const { return close_; }
    WindowControlButton *minimizeButton() const { return minimize_; }
    WindowControlButton *zoomButton() const { return zoom_; }
    AppButton *sidebarButton() const { return sidebar_; }
    // The leading cluster's rectangle: the buttons and, while the rail is shown, the rail's width.
    QRect clusterRect() const { return clusterRect_; }

    void sync();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutCluster();

    DesktopAppModel &model_;
    AppWindowDragRegion *dragRegion_;
    QRect clusterRect_;
    WindowControlButton *close_;
    WindowControlButton *minimize_;
    WindowControlButton *zoom_;
    AppButton *sidebar_;
    DeferredSync *sync_;
    int railWidth_ = 0;
};

} // namespace kestrevale
