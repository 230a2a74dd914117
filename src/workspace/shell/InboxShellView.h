#pragma once

#include "keyboard/ShortcutHoverPlacement.h"
#include "model/ShortcutCommand.h"
#include "workspace/context/ThreadContextInputs.h"
#include "workspace/rail/MailboxDestination.h"
#include "workspace/shell/InboxLayoutMode.h"
#include "workspace/shell/WorkspaceViewFactories.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace kestrevale {

class AppChromeDivider;
class AppChromeWorkspaceSurface;
class CustomTitlebarChrome;
class DeferredSync;
class DesktopAppModel;
class MailboxRail;
class MainColumn;
class ShortcutHoverOverlayScope;
class WindowChromeController;

// The workspace: the mailbox rail at the left while it is expanded, the main column beside it
// and the transparent title band over both, on the workbench colour. It keeps no state of its
// own; the rail slides in and out with the model's flag, and when the workspace comes on screen
// with no input focused it gives the thread list the keyboard.
class InboxShellView final : public QWidget {
    Q_OBJECT
public:
    using Catalog = std::function<QList<ShortcutCommand>()>;

    // `catalog` gives the command catalog whose titles and keys the rail's hover pills show; the
    // model's own when none is given. `hoverTiming` paces the hover pills of the whole workspace.
    InboxShellView(DesktopAppModel &model, WindowChromeController &chrome,
                   QList<MailboxDestination> primaryDestinations = primaryMailboxDestinations(),
                   WorkspaceViewFactories views = WorkspaceViewFactories::standard(),
                   Catalog catalog = {}, ShortcutHoverTiming hoverTiming = {},
                   QWidget *parent = nullptr);
    ~InboxShellView() override;

    static constexpr int railWidth = 250;
    static constexpr const char *navRailEventPrefix = "view:navRailExpanded:";

    InboxLayoutMode layoutMode() const;
    QString mailboxTitle() const;
    QString accountScopeTitle() const;
    std::optional<ThreadContextInputs>
    contextSummary(const std::optional<ThreadSummary> &thread) const;

    // The rail while it is shown or sliding; none once it has gone.
    MailboxRail *mailboxRail() const { return rail_; }
    MainColumn *mainContent() const { return mainColumn_; }
    CustomTitlebarChrome *titlebar() const { return titlebar_; }
    AppChromeDivider *railDivider() const { return railDivider_; }
    // Shows the hover pills of the marked controls of everything above.
    ShortcutHoverOverlayScope *hoverScope() const { return hoverScope_; }
    // How much of the rail's width is showing, 0 to 250; between the two while it slides.
    int shownRailWidth() const;
    QVariantAnimation *railAnimation() const { return railAnimation_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void railExpandedChanged();
    void setRailProgress(double progress);
    void ensureRail();
    // Destroys the rail there is.
    void dropRail();
    void placeChildren();

    DesktopAppModel &model_;
    QList<MailboxDestination> destinations_;
    Catalog catalog_;
    // Holds the rail, the main column and the title band, placed by hand, under the hover scope.
    QWidget *content_;
    ShortcutHoverOverlayScope *hoverScope_;
    AppChromeWorkspaceSurface *surface_;
    MainColumn *mainColumn_;
    AppChromeDivider *railDivider_;
    CustomTitlebarChrome *titlebar_;
    MailboxRail *rail_ = nullptr;
    QGraphicsOpacityEffect *railFade_ = nullptr;
    QVariantAnimation *railAnimation_;
    double railProgress_ = 0.0;
    bool railExpanded_ = false;
};

} // namespace kestrevale
