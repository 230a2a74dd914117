#include "app_model/DesktopAppModel.h"

#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace kestrevale {

namespace {

// The failed try after which the user hears of it: a blip passes unseen, an outage does not.
constexpr int failuresBeforeNotice = 3;

} // namespace

QString DesktopAppModel::defaultDataDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void DesktopAppModel::retryDraftSaveLater(const QString &id) {
    DraftRetry &retry = draftRetries_[id];
    ++retry.failures;
    if (retry.failures == failuresBeforeNotice)
        setStatusMessage(QStringLiteral("The draft is not saved yet. Kestrevale keeps trying."));
    keepUnsavedDraftsLocally();
    if (retry.waiting)
        return;
    retry.waiting = true;
    retry.generation = ++draftRetryGenerations_;
    // 2^16 times the first wait is past any longest wait worth setting.
    const int doublings = std::min(retry.failures - 1, 16);
    const std::chrono::milliseconds wait = std::min<std::chrono::milliseconds>(
        durations_.draftRetryFirst * (1 << doublings), durations_.draftRetryLongest);
    QTimer::singleShot(wait, this, [this, id, generation = retry.generation] {
        const auto retry = draftRetries_.find(id);
        // Landed, sent or discarded meanwhile, and maybe failing again since: that wait is
        // another timer's.
        if (retry == draftRetries_.end() || retry->generation != generation)
            return;
        retry->waiting = false;
        const std::optional<Draft> current = currentDraftVersion(id);
        if (!current || !unsavedDraftIDs_.contains(id)) {
            draftRetries_.erase(retry);
            return;
        }
        // Signed out meanwhile: the local file keeps the text for the next sign-in.
        if (session_)
            startDraftSave(*session_, *current);
    });
}

void DesktopAppModel::forgetUnsavedDraft(const QString &id) {
    unsavedDraftIDs_.remove(id);
    draftRetries_.remove(id);
    if (draftsKeptLocally_.contains(id))
        keepUnsavedDraftsLocally();
}

std::optional<QString> DesktopAppModel::draftOwnerUserID() const {
    if (session_)
        return session_->user.id;
    return dataOwnerUserID_;
}

void DesktopAppModel::keepUnsavedDraftsLocally(bool reportFailure) {
    const std::optional<QString> userID = draftOwnerUserID();
    if (!isLive() || !userID)
        return;
    QList<Draft> kept;
    QSet<QString> keptIDs;
    for (const QString &id : std::as_const(unsavedDraftIDs_)) {
        if (const std::optional<Draft> draft = currentDraftVersion(id)) {
            kept.append(*draft);
            keptIDs.insert(id);
        }
    }
    if (!unsavedDraftFile_.write(*userID, kept)) {
        if (reportFailure && !draftFileWriteReported_)
            setStatusMessage(
                QStringLiteral("The draft could not be kept on this computer until it is saved."));
        draftFileWriteReported_ = draftFileWriteReported_ || reportFailure;
        return;
    }
    draftsKeptLocally_ = std::move(keptIDs);
}

void DesktopAppModel::restoreUnsavedDrafts(const QString &userID) {
    if (!isLive())
        return;
    // Signed in again after the session was lost: what waited for it is saved now.
    if (session_) {
        for (const QString &id : QSet<QString>(unsavedDraftIDs_)) {
            if (const std::optional<Draft> current = currentDraftVersion(id))
                startDraftSave(*session_, *current);
        }
    }
    const UnsavedDraftFile::Contents kept = unsavedDraftFile_.read(userID);
    if (kept.unusable && !reportedDraftFiles_.contains(unsavedDraftFile_.path(userID))) {
        reportedDraftFiles_.insert(unsavedDraftFile_.path(userID));
        // After the sign-in's own words, which come in this same turn.
        QTimer::singleShot(0, this, [this] {
            setStatusMessage(QStringLiteral(
                "The drafts kept on this computer could not be read, so they were left out."));
        });
    }
    for (const Draft &draft : kept.drafts) {
        // What this run holds of the draft is at least as new as the copy.
        if (isDraftGone(draft.id) || currentDraftVersion(draft.id))
            continue;
        keepDraftVersion(draft);
        draftsKeptLocally_.insert(draft.id);
    }
}

} // namespace kestrevale
