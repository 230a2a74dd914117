#pragma once

// Gives the main window its own title band: frameless while the custom title bar is on, with the
// workbench colour behind everything, edge resizing in place of the system frame, and the close,
// minimise and zoom actions for the workspace's own window buttons.

#include "design/WindowEdgeResizer.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSettings;

namespace kestrevale {

class WindowChromeController final : public QObject {
    Q_OBJECT

public:
    enum class TitlebarDoubleClickAction { none, minimize, zoom };

    explicit WindowChromeController(QObject *parent = nullptr);
    ~WindowChromeController() override;

    // Binds the controller to `window` (moving its observers from any earlier window) and
    // styles it. Safe to call on every update of the window's owner.
    void attach(QWidget *window);
    // Re-applies the chrome whether or not the flag changed.
    void setCustomTitlebarEnabled(bool enabled);
    bool customTitlebarEnabled() const { return customTitlebarEnabled_; }
    QWidget *window() const { return window_; }

    void performClose();
    void performMiniaturize();
    void performZoom();

    // The user's choice for a double click on a title bar: "AppleMiniaturizeOnDoubleClick" wins;
    // else "AppleActionOnDoubleClick" names "Minimize" or "Maximize", and when it is not set at
    // all the window zooms.
    static TitlebarDoubleClickAction titlebarDoubleClickAction(const QSettings &settings);
    // Carries out that choice on `window`; false when there is none to carry out.
    static bool performTitlebarDoubleClickAction(QWidget *window, const QSettings &settings);
    // Zoom toggles between the maximised and the normal window.
    static void zoom(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyWindowStyle(QWidget *window);
    void installWindowObservers(QWidget *window);
    void removeWindowObservers();
    void refreshChrome();
    void scheduleRefresh();

    QPointer<QWidget> window_;
    bool customTitlebarEnabled_ = false;
    bool refreshScheduled_ = false;
    WindowEdgeResizer edgeResizer_;
};

} // namespace kestrevale
