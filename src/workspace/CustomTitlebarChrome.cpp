/*
 * Builds a custom title band: three window-control buttons and a sidebar toggle laid over a drag
 * region that fills the band. The control buttons forward their clicks to the window chrome
 * controller, and the toggle expands or collapses the model's mailbox rail. A DeferredSync reruns
 * `sync` when the rail's state changes, keeping the toggle's accessible name and tooltip in step.
 * `layoutCluster` places the buttons from the left inset on each resize or rail width change and
 * records `clusterRect_`, which is at least as wide as the rail.
 */
#include "workspace/CustomTitlebarChrome.h"

#include "app_model/DesktopAppModel.h"
#include "design/Accessibility.h"
#include "design/AppButton.h"
#include "design/AppWindowDragRegion.h"
#include "design/WindowChromeController.h"
#include "workspace/DeferredSync.h"
#include "workspace/WindowControlButton.h"

namespace kestrevale {

namespace {

// An opaque color from 0–255 channel values.
QColor rgb8(int red, int green, int blue) {
    return QColor(red, green, blue);
}

} // namespace

CustomTitlebarChrome::CustomTitlebarChrome(DesktopAppModel &model, WindowChromeController &chrome,
                                           QWidget *parent)
    : QWidget(parent), model_(model), dragRegion_(new AppWindowDragRegion(this)),
      close_(new WindowControlButton(rgb8(255, 95, 86), QStringLiteral("Close window"), this)),
      minimize_(
          new WindowControlButton(rgb8(255, 189, 46), QStringLiteral("Minimize window"), this)),
      zoom_(new WindowControlButton(rgb8(39, 201, 63), QStringLiteral("Zoom window"), this)),
      sidebar_(new AppButton(AppButtonLabel{{}, QStringLiteral("sidebar.left")},
                             AppChromeButtonStyle{AppChromeButtonTone::standard}, this)),
      sync_(new DeferredSync([this] { sync(); }, this)) {
    setObjectName(QStringLiteral("inbox.titlebar"));
    setFixedHeight(bandHeight);
    // The drag region is hidden from screen readers and stacked under the buttons, so the buttons
    // take their own clicks and readers see only the controls.
    setAccessibilityHidden(dragRegion_);
    dragRegion_->lower();
    close_->setObjectName(QStringLiteral("inbox.window.close"));
    minimize_->setObjectName(QStringLiteral("inbox.window.minimize"));
    zoom_->setObjectName(QStringLiteral("inbox.window.zoom"));
    sidebar_->setObjectName(QStringLiteral("inbox.mailboxRail.toggle"));
    sidebar_->setFocusPolicy(Qt::NoFocus);

    // The controller may outlive the band, never the other way round.
    connect(close_, &QAbstractButton::clicked, &chrome, &WindowChromeController::performClose);
    connect(minimize_, &QAbstractButton::clicked, &chrome,
            &WindowChromeController::performMiniaturize);
    connect(zoom_, &QAbstractButton::clicked, &chrome, &WindowChromeController::performZoom);
    // Decided at the click, not at the last sync, so a quick double press never does the same.
    connect(sidebar_, &QAbstractButton::clicked, this, [this] {
        if (model_.navRailExpanded())
            model_.hideMailboxRail();
        else
            model_.revealMailboxRail();
    });
    // Reruns `sync` through the DeferredSync whenever the rail expands or collapses.
    sync_->follow(&model, &DesktopAppModel::navRailExpandedChanged);
    // Set directly rather than through `setRailWidth`, so no layout runs here; the first resize
    // lays out the cluster.
    railWidth_ = model.navRailExpanded() ? 250 : 0;
    // Runs once now so the label matches the rail before any change arrives.
    sync();
}

void CustomTitlebarChrome::sync() {
    const QString label =
        model_.navRailExpanded() ? QStringLiteral("Hide sidebar") : QStringLiteral("Show sidebar");
    // The accessible name is set only when its text differs, so an unchanged label is not set
    // again.
    if (sidebar_->accessibleName() != label)
        sidebar_->setAccessibleName(label);
    sidebar_->setToolTip(label);
}

void CustomTitlebarChrome::setRailWidth(int width) {
    // An unchanged width returns early and skips the relayout.
    if (railWidth_ == width)
        return;
    railWidth_ = width;
    layoutCluster();
}

void CustomTitlebarChrome::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    dragRegion_->setGeometry(rect());
    layoutCluster();
}

void CustomTitlebarChrome::layoutCluster() {
    // The buttons are children of the band itself, so a click between them lands on the drag
    // region under them.
    const int buttonsWidth = 3 * WindowControlButton::side + 2 * buttonSpacing;
    const QSize sidebarSize = sidebar_->sizeHint();
    const int middle = bandHeight / 2;
    int x = clusterInset;
    for (WindowControlButton *button : {close_, minimize_, zoom_}) {
        button->setGeometry(x, middle - WindowControlButton::side / 2, WindowControlButton::side,
                            WindowControlButton::side);
        x += WindowControlButton::side + buttonSpacing;
    }
    // Restarts from the inset instead of using the loop's `x`, which already holds one spacing too
    // many after the last button.
    x = clusterInset + buttonsWidth + clusterSpacing;
    sidebar_->setGeometry(x, middle - sidebarSize.height() / 2, sidebarSize.width(),
                          sidebarSize.height());
    const int natural = x + sidebarSize.width();
    // The cluster spans the wider of the toggle's right edge and the rail; with the rail expanded
    // to 250 and a narrower cluster, the rectangle is 250 wide.
    clusterRect_ = QRect(0, 0, std::max(natural, railWidth_), bandHeight);
}

} // namespace kestrevale
