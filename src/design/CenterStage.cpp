/*
 * Centres an AppPanel by hand rather than through a layout. placePanel works out the panel's width
 * and height and sets its geometry. It runs at construction, on each resize and on every layout
 * request. The size hints add the fixed padding and spacer room to the panel's hints, with the
 * width capped at maxWidth.
 */
#include "design/CenterStage.h"

#include "design/AppPanel.h"

#include <QEvent>

namespace kestrevale {

namespace {

// With padding 32 and spacer 32, the horizontal room is 64 and the vertical room is 128.
constexpr int horizontalRoom = 2 * CenterStage::padding;
constexpr int verticalRoom = 2 * (CenterStage::padding + CenterStage::minimumSpacer);

} // namespace

CenterStage::CenterStage(int maxWidth, QWidget *content, QWidget *parent)
    : QWidget(parent), maxWidth_(maxWidth),
      panel_(new AppPanel(AppSurfaceLevel::panel, panelPadding, content, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    placePanel();
}

QSize CenterStage::sizeHint() const {
    const QSize panel = panel_->sizeHint();
    return {std::min(panel.width(), maxWidth_) + horizontalRoom, panel.height() + verticalRoom};
}

QSize CenterStage::minimumSizeHint() const {
    const QSize panel = panel_->minimumSizeHint();
    return {std::min(panel.width(), maxWidth_) + horizontalRoom, panel.height() + verticalRoom};
}

bool CenterStage::event(QEvent *event) {
    // A layout request arrives when the content's hints change. The panel is re-placed, and
    // updateGeometry passes the new hints up to the parent.
    if (event->type() == QEvent::LayoutRequest) {
        placePanel();
        updateGeometry();
    }
    return QWidget::event(event);
}

void CenterStage::resizeEvent(QResizeEvent *) {
    placePanel();
}

void CenterStage::placePanel() {
    // Worked example with maxWidth 600 and a minimum width of 300: a width of 500 gives 436. A
    // width of 200 gives 300, placed at x = -50, so the panel overflows evenly on both sides.
    const int available = width() - horizontalRoom;
    const int panelWidth = std::min(
        maxWidth_, std::max(available, std::min(panel_->minimumSizeHint().width(), maxWidth_)));
    int panelHeight = panel_->hasHeightForWidth() ? panel_->heightForWidth(panelWidth)
                                                  : panel_->sizeHint().height();
    // The height never drops below the panel's minimum, even when height-for-width asks for less.
    panelHeight = std::max(panelHeight, panel_->minimumSizeHint().height());
    panel_->setGeometry((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth,
                        panelHeight);
}

} // namespace kestrevale
