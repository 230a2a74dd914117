#pragma once

#include "model/DesktopUpdateInfo.h"
#include "model/WorkspaceEnumerations.h"

#include <QWidget>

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
class UpdateDialogView final : public QWidget {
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
    // Tab goes round the dialog's own buttons, never to the window beneath it.
    bool focusNextPrevChild(bool next) override;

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
