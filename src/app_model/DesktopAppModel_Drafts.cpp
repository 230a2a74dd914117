#include "app_model/DesktopAppModel.h"

namespace kestrevale {

void DesktopAppModel::upsertLocalDraft(const Draft &draft) {
    QList<Draft> drafts = drafts_;
    const auto stored = std::find_if(drafts.begin(), drafts.end(), [&](const Draft &candidate) {
        return candidate.id == draft.id;
    });
    if (stored != drafts.end())
        *stored = draft;
    else
        drafts.prepend(draft);
    setDrafts(std::move(drafts));
}

void DesktopAppModel::editComposerDraft(Draft draft) {
    if (refusesChangeWhileSending(draft))
        return;
    setComposerDraft(draft);
    keepDraftVersion(draft);
}

void DesktopAppModel::keepDraftVersion(const Draft &draft) {
    // Sent or discarded: a copy of it still open somewhere must not make it a draft again.
    if (isDraftGone(draft.id))
        return;
    upsertLocalDraft(draft);
    // Only a configured backend takes drafts; the demo and UI-test workspaces keep them here.
    if (!isLive())
        return;
    draftLineFor(draft).edit(draft);
    scheduleDraftFileWrite();
    advanceDraftLine(draft.id);
}

QList<Draft> DesktopAppModel::withUnsavedDrafts(QList<Draft> backend,
                                                BackendWorkNumbers::Number read) {
    // A read begun after a draft ended that no longer holds its row tells it is gone for good.
    QSet<QString> held;
    held.reserve(backend.size());
    for (const Draft &draft : std::as_const(backend))
        held.insert(draft.id);
    if (endedDrafts_.confirmGone(read, held, backendWork_, now()))
        scheduleDraftFileWrite();
    // Sent or discarded, the backend's copy is on its way out: it must not come back.
    backend.removeIf([this](const Draft &draft) { return isDraftGone(draft.id); });
    // Saved after the read began, a draft's copy in it may be older than the saved one, or
    // missing: the model's acknowledged copy stands.
    acknowledgedDrafts_.forEachNewerThan(read, [&](const QString &id, const Draft &copy) {
        if (isDraftGone(id))
            return;
        const auto stored =
            std::find_if(backend.begin(), backend.end(),
                         [&](const Draft &candidate) { return candidate.id == id; });
        if (stored != backend.end())
            *stored = copy;
        else
            backend.prepend(copy);
    });
    // Until its save lands, a refresh keeps the newer text shown here.
    // Named rather than bound: the lambda below captures the id, which clang 14 refuses for a
    // structured binding.
    for (const auto &entry : draftLines_) {
        const QString &id = entry.first;
        const DraftLine &line = entry.second;
        if (!line.hasUnsavedText())
            continue;
        const Draft local = currentDraftVersion(id).value_or(line.newest());
        const auto stored =
            std::find_if(backend.begin(), backend.end(),
                         [&](const Draft &candidate) { return candidate.id == id; });
        if (stored != backend.end())
            *stored = local;
        else
            backend.prepend(local);
    }
    return backend;
}

void DesktopAppModel::updateComposerDraft(std::optional<qint64> selectionStart,
                                          std::optional<qint64> selectionEnd,
                                          QString selectionText) {
    setComposerSelectionText(std::move(selectionText));
    if (!composerDraft_)
        return;
    Draft draft = *composerDraft_;
    draft.selectionStart = selectionStart;
    draft.selectionEnd = selectionEnd;
    setComposerDraft(std::move(draft));
}

void DesktopAppModel::discardComposer() {
    if (!composerDraft_)
        return;
    const Draft draft = *composerDraft_;

    QList<Draft> drafts = drafts_;
    drafts.removeIf([&](const Draft &candidate) { return candidate.id == draft.id; });
    setDrafts(std::move(drafts));
    // Closed as Escape closes it: the keyboard goes back where it was before the composer.
    closeComposer();
    setStatusMessage(draft.mode == DraftMode::forward ? QStringLiteral("Forward discarded.")
                     : draft.mode == DraftMode::reply ? QStringLiteral("Reply discarded.")
                                                      : QStringLiteral("Draft discarded."));
    updateDerivedModeState();

    if (!isLive())
        return;
    // The line ends the draft: whatever still answers about it (a save, a schedule, a refresh
    // read before the delete lands) cannot bring it back, and the delete (with the schedule's
    // cancellation before it) goes out after what is already out, until the backend takes it,
    // across restarts and sign-ins.
    DraftLine &line = draftLineFor(draft);
    const bool scheduleOut = line.inFlight() && !line.pending().isEmpty() &&
                             line.pending().front().kind == DraftOperation::Kind::schedule;
    const QList<DraftOperation> dropped = line.discard(draft.scheduledFor || scheduleOut);
    dropDraftOperations(dropped, {});
    draftRetryTimers_.remove(draft.id);
    // On disk at once: a discard killed a moment later must not bring the draft back.
    writeDraftFile();
    advanceDraftLine(draft.id);
}

std::optional<Draft> DesktopAppModel::currentDraftVersion(const QString &id) const {
    if (composerDraft_ && composerDraft_->id == id)
        return composerDraft_;
    const auto stored = std::find_if(drafts_.cbegin(), drafts_.cend(),
                                     [&](const Draft &candidate) { return candidate.id == id; });
    if (stored != drafts_.cend())
        return *stored;
    return std::nullopt;
}

bool DesktopAppModel::storeDraftVersion(const Draft &draft) {
    // A late answer about a draft sent or discarded meanwhile must not bring it back.
    if (isDraftGone(draft.id) || refusesChangeWhileSending(draft))
        return false;
    if (composerDraft_ && composerDraft_->id == draft.id)
        setComposerDraft(draft);
    keepDraftVersion(draft);
    return true;
}

bool DesktopAppModel::isDraftGone(const QString &id) const {
    if (endedDrafts_.contains(id))
        return true;
    // Discarded, its delete not acknowledged yet.
    const DraftLine *line = draftLine(id);
    return line && line->ended();
}

} // namespace kestrevale
