#pragma once

#include "keyboard/EventMonitor.h"
#include "shell/RootViewLayers.h"
#include "shell/ShellViewFactories.h"
#include "shell/UndoToastView.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace kestrevale {

class AppBackdrop;
class AppChromeWorkbenchBackground;
class DesktopAppModel;
class DesktopAutomationProbeView;
class OverlayPresenter;
class DeferredSync;
class KeyboardOwner;
class WindowChromeController;

// The whole content of the main window, back to front: the backdrop, the page (loading, sign-in
// or workspace), the undo toast, at most one overlay and, in UI-test mode, the automation probes.
// Every layer follows the model; the view keeps nothing the model does not say.
class RootView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *loadingTitle = "Loading Kestrevale";
    static constexpr const char *loadingMessage =
        "Preparing the native desktop shell and restoring your current workspace.";
    static constexpr const char *loadingSymbol = "circle.grid.2x2";

    RootView(DesktopAppModel &model, WindowChromeController &chrome, ShellViewFactories views,
             QWidget *parent = nullptr);
    ~RootView() override;

    RootPage page() const { return page_; }
    RootOverlay overlay() const { return overlay_; }
    QWidget *pageWidget() const { return pageWidget_; }
    QWidget *overlayWidget() const { return overlayWidget_; }
    // The undo toast while it shows; none while the model holds no undo state.
    UndoToastView *undoToast() const {
        return undoToast_ && !undoToast_->isHidden() ? undoToast_.data() : nullptr;
    }
    DesktopAutomationProbeView *probes() const { return probes_; }
    bool showsWorkbenchBackground() const;

    // Routes the key presses of `window` (the main window, and only it) to `commands` in the
    // model's current focus zone and mode. Once; later calls do nothing.
    void installKeyRouter(QWidget &window, EventMonitor::CommandsProvider commands);
    EventMonitor *keyRouter() const { return keyRouter_; }
    // Where the keyboard goes when a surface over the workspace closes.
    KeyboardOwner *keyboardOwner() const { return keyboardOwner_; }
    // The control that takes the keyboard when nothing that had it is left: the reader while a
    // conversation is open, else the thread list.
    QWidget *keyboardHome() const;

    // The key router's notes: in UI-test mode each becomes the model's last key event or route
    // and one of its recent events; otherwise they change nothing.
    void noteObservedKeyEvent(const QString &text);
    void noteResolvedKeyEvent(const QString &text);

    // Brings every layer up to date with the model now (changes are otherwise applied once per
    // turn of the event loop).
    void sync();

    // The command palette, once built: on its first opening, or ahead of it while the window is
    // idle after its workspace has painted.
    OverlayPresenter *preparedPalette() const;
    // Whether everything the first keys open has been prepared while the window was idle.
    bool isPreparedAhead() const { return preparedAhead_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyModel();
    QWidget *makePage(RootPage page);
    QWidget *makeOverlay(RootOverlay overlay);
    void syncPage();
    void syncUndoToast();
    UndoToastView *makeUndoToast(const QString &operationLabel, QWidget *parent);
    // The overlay the model has open now.
    RootOverlay modelOverlay() const;
    void syncOverlay();
    void restack();
    void placeLayers();
    static void retire(QWidget *widget);
    // Builds, lays out and paints once what the first palette opening, triage key and prompt
    // would otherwise build then, one piece per turn of the event loop.
    void prepareNextPiece();
    QWidget &stage();

    DesktopAppModel &model_;
    WindowChromeController &chrome_;
    ShellViewFactories views_;
    AppBackdrop *backdrop_;
    AppChromeWorkbenchBackground *workbench_;
    RootPage page_ = RootPage::loading;
    RootOverlay overlay_ = RootOverlay::none;
    bool pageBuilt_ = false;
    QPointer<QWidget> pageWidget_;
    QPointer<QWidget> overlayWidget_;
    // Kept from its first opening on; the overlay while the model has it open.
    QPointer<OverlayPresenter> palette_;
    // Built once, at the first undoable action or ahead of it while idle; hidden while the model
    // holds no undo state and shown again with the next one's text.
    QPointer<UndoToastView> undoToast_;
    // The next piece prepareNextPiece() builds; -1 until the workspace has painted.
    int preparedPieces_ = -1;
    // Bands of the parts laid out ahead still to be painted, one per turn; those of the palette
    // are left out while it is open.
    struct Band {
        QPointer<QWidget> part;
        QRect area;
        bool ofPalette = false;
    };
    void paintAheadInBands(QWidget &overlay, bool ofPalette);
    static void paintBand(const Band &band);
    QList<Band> bands_;
    // Where the pieces are shown to be laid out, outside the window's area, so that showing and
    // hiding them marks nothing of the window for repainting.
    std::unique_ptr<QWidget> stage_;
    // What was built on the stage only to be painted ahead, kept until its bands are painted;
    // gone before the stage is.
    std::vector<std::unique_ptr<QWidget>> heldAhead_;
    bool preparedAhead_ = false;
    // A timer rather than a posted call, so that input, painting and timers get a turn between
    // two pieces.
    QTimer nextPiece_;
    DesktopAutomationProbeView *probes_ = nullptr;
    EventMonitor *keyRouter_ = nullptr;
    KeyboardOwner *keyboardOwner_;
    DeferredSync *viewSync_;
};

} // namespace kestrevale
