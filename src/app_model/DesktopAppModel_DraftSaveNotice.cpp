#include "app_model/DesktopAppModel.h"

#include <QTimer>

namespace kestrevale {

quint64 DesktopAppModel::watchUnansweredSave() {
    const quint64 watch = ++savesWatched_;
    unansweredSaves_.insert(watch);
    // The text is safe in the local file, but a save the backend sits on must not pass in
    // silence: the user may quit believing the draft is on the server.
    QTimer::singleShot(durations_.draftSaveUnanswered, this, [this, watch] {
        if (unansweredSaves_.contains(watch))
            sayDraftNotOnServer(
                QStringLiteral("The draft is not on the server yet. It is kept on this computer."));
    });
    return watch;
}

void DesktopAppModel::sayDraftNotOnServer(const QString &text) {
    setStatusMessage(text);
    draftNotOnServerStatusRevision_ = statusRevision_;
}

void DesktopAppModel::sayDraftSaveLanded() {
    // Only while the status line still says otherwise, and once every draft it may speak of
    // has its newest text on the server; any later text is someone else's to keep.
    if (!draftNotOnServerStatusRevision_ || *draftNotOnServerStatusRevision_ != statusRevision_)
        return;
    for (const auto &[id, line] : draftLines_) {
        if (line.hasUnsavedText())
            return;
    }
    draftNotOnServerStatusRevision_.reset();
    setStatusMessage(QStringLiteral("The draft is saved on the server."));
}

} // namespace kestrevale
