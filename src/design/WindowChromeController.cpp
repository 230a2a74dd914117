/*
 * Makes a main window frameless or framed according to a flag, paints the workbench colour behind
 * it and, while it is frameless, hands its edges to a WindowEdgeResizer. attach() installs an
 * event filter on the window. Resize and state-change events then schedule a deferred
 * refreshChrome(), which re-applies the frame flag and attaches or detaches the edge resizer. The
 * perform methods and the static double-click helpers carry out close, minimise and zoom for the
 * window's own buttons.
 */
#include "design/WindowChromeController.h"

#include "design/AppPalette.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSettings>
#include <QTimer>
#include <QWindow>

namespace kestrevale {

namespace {

// Toggles the system frame in place: QWidget::setWindowFlags would re-create the window hidden,
// so a window that exists already is told directly, and a normal one is put back where it was.
void setFrameless(QWidget *window, bool frameless) {
    const Qt::WindowFlags flags = window->windowFlags().setFlag(Qt::FramelessWindowHint, frameless);
    // Nothing changes when the flag already matches, so repeated refreshes never touch the
    // platform window.
    if (flags == window->windowFlags())
        return;
    QWindow *const handle = window->windowHandle();
    // A window not yet created on screen simply takes the new flags for its first show.
    if (!handle) {
        window->setWindowFlags(flags);
        return;
    }
    const QRect geometry = window->geometry();
    // Only a shown window in its normal state gets its geometry back; a maximised, minimised or
    // full-screen one keeps what the platform gives it.
    const bool keepsGeometry = window->isVisible() && window->windowState() == Qt::WindowNoState;
    window->overrideWindowFlags(flags);
    handle->setFlags(flags);
    if (keepsGeometry)
        window->setGeometry(geometry);
}

} // namespace

WindowChromeController::WindowChromeController(QObject *parent) : QObject(parent) {}

WindowChromeController::~WindowChromeController() {
    removeWindowObservers();
}

void WindowChromeController::attach(QWidget *window) {
    if (!window)
        return;
    applyWindowStyle(window);
    // Re-attaching the same window only refreshes, so its filter is not installed twice.
    if (window_ == window) {
        refreshChrome();
        return;
    }
    removeWindowObservers();
    window_ = window;
    installWindowObservers(window);
    refreshChrome();
}

void WindowChromeController::setCustomTitlebarEnabled(bool enabled) {
    customTitlebarEnabled_ = enabled;
    refreshChrome();
}

void WindowChromeController::applyWindowStyle(QWidget *window) {
    // The workbench colour behind everything is painted by the window observer, at paint time,
    // so it follows the appearance without re-styling.
    setFrameless(window, customTitlebarEnabled_);
}

void WindowChromeController::installWindowObservers(QWidget *window) {
    window->installEventFilter(this);
}

void WindowChromeController::removeWindowObservers() {
    if (window_)
        window_->removeEventFilter(this);
}

bool WindowChromeController::eventFilter(QObject *watched, QEvent *event) {
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        scheduleRefresh();
        break;
    // The fill comes before the window's own paint handling, because the filter passes the event
    // on instead of consuming it.
    case QEvent::Paint: {
        QPainter painter(window_);
        painter.fillRect(static_cast<QPaintEvent *>(event)->rect(),
                         AppPalette::workbench().resolve(window_));
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowChromeController::scheduleRefresh() {
    // Never re-style from inside the window's own resize or state handling; once per turn is
    // enough however many changes arrive.
    if (refreshScheduled_)
        return;
    refreshScheduled_ = true;
    // The zero-delay timer runs once control returns to the event loop; the flag is cleared first
    // so a resize caused by the refresh itself can schedule one more turn.
    QTimer::singleShot(0, this, [this] {
        refreshScheduled_ = false;
        refreshChrome();
    });
}

void WindowChromeController::refreshChrome() {
    if (!window_)
        return;
    applyWindowStyle(window_);
    // Without the system frame the window's edges have to resize it themselves.
    edgeResizer_.attach(customTitlebarEnabled_ ? window_.data() : nullptr);
}

void WindowChromeController::performClose() {
    if (window_)
        window_->close();
}

void WindowChromeController::performMiniaturize() {
    if (window_)
        window_->showMinimized();
}

void WindowChromeController::performZoom() {
    if (!window_)
        return;
    zoom(window_);
    // After a zoom the chrome is re-applied on the next turn, as it is for a state change.
    if (customTitlebarEnabled_)
        scheduleRefresh();
}

WindowChromeController::TitlebarDoubleClickAction
WindowChromeController::titlebarDoubleClickAction(const QSettings &settings) {
    if (settings.value(QStringLiteral("AppleMiniaturizeOnDoubleClick")).toBool())
        return TitlebarDoubleClickAction::minimize;
    // Once the first key is false or missing, the second decides: when it is unset the window
    // zooms, and any name other than Minimize or Maximize yields none.
    const QVariant action = settings.value(QStringLiteral("AppleActionOnDoubleClick"));
    if (!action.isValid())
        return TitlebarDoubleClickAction::zoom;
    const QString name = action.toString();
    if (name == QLatin1String("Minimize"))
        return TitlebarDoubleClickAction::minimize;
    if (name == QLatin1String("Maximize"))
        return TitlebarDoubleClickAction::zoom;
    return TitlebarDoubleClickAction::none;
}

bool WindowChromeController::performTitlebarDoubleClickAction(QWidget *window,
                                                              const QSettings &settings) {
    switch (titlebarDoubleClickAction(settings)) {
    case TitlebarDoubleClickAction::minimize:
        window->showMinimized();
        return true;
    case TitlebarDoubleClickAction::zoom:
        zoom(window);
        return true;
    case TitlebarDoubleClickAction::none:
        return false;
    }
    return false;
}

void WindowChromeController::zoom(QWidget *window) {
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

} // namespace kestrevale
