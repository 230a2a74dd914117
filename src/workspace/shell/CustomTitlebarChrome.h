#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kestrevale {

class AppButton;
class AppWindowDragRegion;
class DeferredSync;
class DesktopAppModel;
class WindowChromeController;
class WindowControlButton;

// The 46-point band across the top of the workspace, in place of the system title bar: a drag
// region under it all, the close, minimise and zoom circles and the sidebar toggle. While the
// rail is shown the buttons sit in a cluster as wide as the rail. It lets the workspace show
// through, except above a scrolled view whose content has run up under it: there it draws the
// workspace's ground and a hairline, so no text passes under the window buttons.
class CustomTitlebarChrome final : public QWidget {
    Q_OBJECT
public:
    CustomTitlebarChrome(DesktopAppModel &model, WindowChromeController &chrome,
                         QWidget *parent = nullptr);
    ~CustomTitlebarChrome() override;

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

    // The scrolling views under `content` (the main column) can run under the band.
    void setCoveredContent(QWidget *content);
    // Where the band draws its ground now: above each view whose content lies under it.
    const QList<QRect> &coveredSpans() const { return coveredSpans_; }

    void sync();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutCluster();
    void updateCoveredSpans();

    DesktopAppModel &model_;
    AppWindowDragRegion *dragRegion_;
    QRect clusterRect_;
    WindowControlButton *close_;
    WindowControlButton *minimize_;
    WindowControlButton *zoom_;
    AppButton *sidebar_;
    DeferredSync *sync_;
    int railWidth_ = 0;
    QPointer<QWidget> coveredContent_;
    QList<QRect> coveredSpans_;
    QTimer coverCheck_;
};

} // namespace kestrevale
