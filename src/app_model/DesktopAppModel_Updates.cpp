#include "app_model/DesktopAppModel.h"

#include "design/WindowFocusCoordinator.h"
#include "model/DisplayFormatting.h"
#include "services/DesktopError.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/updater/SparkleUpdater.h"
#include "services/updater/UpdaterController.h"

namespace kestrevale {

namespace {

// What the status line says of a release found; while it waits to be shown, also the key that
// shows it.
QString releaseReadyText(const QString &version, bool waiting) {
    QString text = QStringLiteral("Kestrevale ") + isolatedName(version) +
                   QStringLiteral(" is ready to install.");
    if (waiting)
        text += QStringLiteral(" Press ") +
                DesktopAppModel::checkForUpdatesKey().toString(QKeySequence::NativeText) +
                QStringLiteral(" to see it.");
    return text;
}

} // namespace

QKeySequence DesktopAppModel::checkForUpdatesKey() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U);
}

QCoro::Task<> DesktopAppModel::checkForUpdates(bool userInitiated) {
    if (userInitiated && availableUpdate_ && updateWaitsToShow_ && !updateDialogOpen_) {
        // The answer kept when the user had moved on: asked for again, it shows as it is, and
        // the status line stops inviting the key that has now been pressed.
        updateWaitsToShow_ = false;
        setUpdateDialogOpen(true);
        setStatusMessage(releaseReadyText(availableUpdate_->version, false));
        co_return;
    }
    // A check already running does not hold back another; the flag stays up until both end.
    ++updateChecksRunning_;
    setIsCheckingUpdates(true);
    const Alive self(this);
    const auto finish = [this] {
        --updateChecksRunning_;
        setIsCheckingUpdates(updateChecksRunning_ > 0);
    };
    // The dialog takes the keyboard from where the user's request left it, never from a reply, a
    // prompt or a field they went on to while the feed was answering.
    const WindowFocusCoordinator::KeyboardPlace askedAt = focusCoordinator_->keyboardPlace();
    try {
        std::optional<DesktopUpdateInfo> release =
            co_await controlPlaneClient_->fetchLatestDesktopRelease(SparkleUpdater::appVersion());
        if (!self)
            co_return;
        const bool found = release.has_value();
        const bool opens =
            found && (updateDialogOpen_ || focusCoordinator_->keyboardStillAt(askedAt));
        setAvailableUpdate(std::move(release));
        updateWaitsToShow_ = false;
        if (found && !opens) {
            keepUpdateWaiting();
        } else {
            setUpdateDialogOpen(opens);
            if (userInitiated)
                setStatusMessage(found ? releaseReadyText(availableUpdate_->version, false)
                                       : QStringLiteral("Kestrevale is already up to date."));
        }
        finish();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setStatusMessage(describe(error));
        finish();
    }
}

void DesktopAppModel::keepUpdateWaiting() {
    updateWaitsToShow_ = true;
    setUpdateDialogOpen(false);
    setStatusMessage(releaseReadyText(availableUpdate_->version, true));
}

void DesktopAppModel::dismissUpdateDialog() {
    if (updateInstallState_ != UpdateInstallState::idle)
        return;
    setAvailableUpdate(std::nullopt);
    setUpdateDialogOpen(false);
}

void DesktopAppModel::installAvailableUpdate() {
    if (!availableUpdate_)
        return;
    if (!sparkleUpdater_->controller()) {
        setStatusMessage(QStringLiteral("Native updater is not configured for this build."));
        return;
    }
    setUpdateInstallState(UpdateInstallState::prompting);
    setStatusMessage(QStringLiteral("Opened the native updater."));
    runInstallUpdate();
}

QCoro::Task<> DesktopAppModel::runInstallUpdate() {
    const Alive self(this);
    UpdaterController *controller = sparkleUpdater_->controller();
    // Our updater never downloads anything: it finds the release's page in the update feed and
    // the user gets the build from there.
    try {
        const std::optional<UpdateFeedItem> release = co_await controller->findUpdate();
        if (!self)
            co_return;
        if (!release || !release->pageURL)
            setStatusMessage(QStringLiteral("The update feed names no page for this release."));
        else if (!urlOpener_(*release->pageURL))
            setStatusMessage(QStringLiteral("Could not open the release page."));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setStatusMessage(describe(error));
    }
    // The flow ends here, so "Later" closes the dialog again.
    setUpdateInstallState(UpdateInstallState::idle);
}

} // namespace kestrevale
