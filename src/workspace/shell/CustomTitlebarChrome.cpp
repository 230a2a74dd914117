#include "workspace/shell/CustomTitlebarChrome.h"

#include "app_model/DesktopAppModel.h"
#include "design/Accessibility.h"
#include "design/AppButton.h"
#include "design/AppPalette.h"
#include "design/AppWindowDragRegion.h"
#include "design/SurfaceColors.h"
#include "design/WindowChromeController.h"
#include "workspace/shell/DeferredSync.h"
#include "workspace/shell/WindowControlButton.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace kestrevale {

namespace {

QColor rgb8(int red, int green, int blue) {
    return QColor(red, green, blue);
}

// The outermost scroll views under `parent`, in the order of a search of its children: a view
// inside another scrolls with it, so what lies inside a view (a long conversation's rows with
// their text views) is never walked.
void collectOutermostScrollAreas(const QObject *parent, QList<const QAbstractScrollArea *> &areas) {
    for (const QObject *child : parent->children()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(child))
            areas.append(area);
        else
            collectOutermostScrollAreas(child, areas);
    }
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
    setAccessibilityHidden(dragRegion_);
    dragRegion_->lower();
    close_->setObjectName(QStringLiteral("inbox.window.close"));
    minimize_->setObjectName(QStringLiteral("inbox.window.minimize"));
    zoom_->setObjectName(QStringLiteral("inbox.window.zoom"));
    sidebar_->setObjectName(QStringLiteral("inbox.mailboxRail.toggle"));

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
    sync_->follow(&model, &DesktopAppModel::navRailExpandedChanged);
    railWidth_ = model.navRailExpanded() ? 250 : 0;
    coverCheck_.setSingleShot(true);
    coverCheck_.setInterval(0);
    connect(&coverCheck_, &QTimer::timeout, this, &CustomTitlebarChrome::updateCoveredSpans);
    sync();
}

CustomTitlebarChrome::~CustomTitlebarChrome() {
    if (coveredContent_)
        qApp->removeEventFilter(this);
}

void CustomTitlebarChrome::setCoveredContent(QWidget *content) {
    if (coveredContent_)
        qApp->removeEventFilter(this);
    coveredContent_ = content;
    // Scrolling moves the scrolled content and new views come and go with the layouts; all of
    // it is heard here and looked at once per turn of the event loop.
    if (content)
        qApp->installEventFilter(this);
    coverCheck_.start();
}

bool CustomTitlebarChrome::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (coveredContent_ && watched->isWidgetType() &&
            coveredContent_->isAncestorOf(static_cast<QWidget *>(watched)) &&
            !coverCheck_.isActive())
            coverCheck_.start();
        break;
    default:
        break;
    }
    return false;
}

void CustomTitlebarChrome::updateCoveredSpans() {
    // The band is no ancestor of the views: positions go through the window.
    const auto toBand = [this](const QWidget *widget, const QPoint &point) {
        return mapFrom(window(), widget->mapTo(window(), point));
    };
    QList<QRect> spans;
    if (coveredContent_ && coveredContent_->isVisible()) {
        QList<const QAbstractScrollArea *> areas;
        collectOutermostScrollAreas(coveredContent_, areas);
        for (const QAbstractScrollArea *area : std::as_const(areas)) {
            if (!area->isVisible())
                continue;
            const QRect box(toBand(area, QPoint(0, 0)), area->size());
            if (box.top() >= bandHeight || box.bottom() < 0)
                continue;
            int contentTop = box.top() - area->verticalScrollBar()->value();
            if (const auto *scroll = qobject_cast<const QScrollArea *>(area)) {
                const QWidget *content = scroll->widget();
                const QRect shown = content ? content->childrenRect() : QRect();
                if (shown.isEmpty())
                    continue;
                contentTop = toBand(content, shown.topLeft()).y();
            }
            if (contentTop < bandHeight)
                spans.append(QRect(box.left(), 0, box.width(), bandHeight).intersected(rect()));
        }
    }
    if (spans == coveredSpans_)
        return;
    coveredSpans_ = spans;
    update();
}

void CustomTitlebarChrome::paintEvent(QPaintEvent *) {
    if (coveredSpans_.isEmpty())
        return;
    QPainter painter(this);
    // The ground the main column lies on, so the band reads as the column's own top edge.
    const QColor ground = AppPalette::workbench().resolve(this);
    const QColor surface = SurfaceColors::workspaceSurface().resolve(this);
    const QColor hairline = AppPalette::hairline().resolve(this);
    for (const QRect &span : coveredSpans_) {
        painter.fillRect(span, ground);
        painter.fillRect(span, surface);
        painter.fillRect(QRect(span.left(), span.bottom(), span.width(), 1), hairline);
    }
}

void CustomTitlebarChrome::sync() {
    const QString label =
        model_.navRailExpanded() ? QStringLiteral("Hide sidebar") : QStringLiteral("Show sidebar");
    if (sidebar_->accessibleName() != label)
        sidebar_->setAccessibleName(label);
    sidebar_->setToolTip(label);
}

void CustomTitlebarChrome::setRailWidth(int width) {
    if (railWidth_ == width)
        return;
    railWidth_ = width;
    layoutCluster();
}

void CustomTitlebarChrome::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    dragRegion_->setGeometry(rect());
    layoutCluster();
    coverCheck_.start();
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
    x = clusterInset + buttonsWidth + clusterSpacing;
    sidebar_->setGeometry(x, middle - sidebarSize.height() / 2, sidebarSize.width(),
                          sidebarSize.height());
    const int natural = x + sidebarSize.width();
    clusterRect_ = QRect(0, 0, std::max(natural, railWidth_), bandHeight);
}

} // namespace kestrevale
