#pragma once

#include "keyboard/OverlayPresenter.h"
#include "model/DesktopUpdateInfo.h"
#include "model/WorkspaceEnumerations.h"

class QScrollArea;

namespace kestrevale {

class AppButton;
class AppOverlayContainer;
class AppText;
class DesktopAppModel;
class DeferredSync;

// Tells the user a newer release is out: version, publication date and release notes, with
// "Later" and the install button. It only shows the release and calls the model; whether either
// button does anything follows the model's install state.
//
// An overlay as the palette and the prompts are: the keyboard is in it while it shows, on the
// install button (on "Later" while that cannot be pressed), and goes back where it was when it
// closes; Tab goes round its buttons, Return presses the focused one, and Escape does what
// "Later" does.
class UpdateDialogView final : public OverlayPresenter {
    Q_OBJECT
public:
    static constexpr int width = 560;
    static constexpr int notesMaxHeight = 200;

    UpdateDialogView(DesktopAppModel &model, const DesktopUpdateInfo &update,
                     QWidget *parent = nullptr);

    static QString title(const DesktopUpdateInfo &update);
    // None without a date.
    static std::optional<QString> publishedLine(const DesktopUpdateInfo &update);
    static QString installTitle(UpdateInstallState state);

    AppOverlayContainer *container() const { return container_; }
    AppText *titleText() const { return title_; }
    AppText *dateText() const { return date_; }
    QScrollArea *notesArea() const { return notes_; }
    AppButton *laterButton() const { return later_; }
    AppButton *installButton() const { return install_; }

    void sync();

protected:
    void appeared() override;

private:
    QWidget *buildContent(const DesktopUpdateInfo &update);

    DesktopAppModel &model_;
    AppOverlayContainer *container_ = nullptr;
    AppText *title_ = nullptr;
    AppText *date_ = nullptr;
    QScrollArea *notes_ = nullptr;
    AppButton *later_ = nullptr;
    AppButton *install_ = nullptr;
    DeferredSync *viewSync_;
};

} // namespace kestrevale
