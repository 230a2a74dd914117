#include "app_model/DesktopAppModel.h"

#include "services/rest/SupabaseClient.h"

namespace kestrevale {

namespace {

// The selection is the composer's, not part of what a save writes.
bool sameSavedContent(Draft a, Draft b) {
    a.selectionStart = b.selectionStart;
    a.selectionEnd = b.selectionEnd;
    return a == b;
}

} // namespace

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
    setComposerDraft(draft);
    keepDraftVersion(draft);
}

void DesktopAppModel::keepDraftVersion(const Draft &draft) {
    upsertLocalDraft(draft);
    // Until its save lands, a refresh keeps this text rather than the backend's older copy.
    unsavedDraftIDs_.insert(draft.id);
    if (session_)
        startDraftSave(*session_, draft);
    // While saves of the draft fail, or none can start, each edit is kept on this computer at
    // once; otherwise the save is expected to land before anything needs the copy.
    if (!session_ || draftRetries_.contains(draft.id))
        keepUnsavedDraftsLocally();
}

void DesktopAppModel::startDraftSave(SupabaseSession session, Draft draft) {
    if (isDraftGone(draft.id))
        return;
    unsavedDraftIDs_.insert(draft.id);
    // The send under way carries the text saved before it. What is typed meanwhile waits for
    // its outcome: saved after a sent draft, it would put that draft back on the backend.
    if (draftsBeingSent_.contains(draft.id))
        return;
    // The save outlives the model that started it, and needs only the client; what it learns
    // is told to the model while that still stands for the same session. Arguments are named
    // values: g++ 12 destroys a temporary passed to a coroutine twice.
    const Alive alive(this);
    [](const SupabaseClient &client, Alive self, quint64 epoch, SupabaseSession session,
       Draft draft) -> QCoro::Task<> {
        bool landed = true;
        try {
            co_await client.saveDraft(std::move(session), draft);
        } catch (...) {
            // Told to the model, which tries again by itself.
            landed = false;
        }
        if (self && epoch == self->sessionEpoch_)
            self->noteDraftSave(draft, landed);
    }(*supabaseClient_, alive, sessionEpoch_, std::move(session), std::move(draft));
}

void DesktopAppModel::noteDraftSave(const Draft &draft, bool landed) {
    if (isDraftGone(draft.id))
        return;
    const std::optional<Draft> current = currentDraftVersion(draft.id);
    if (!current) {
        forgetUnsavedDraft(draft.id);
        return;
    }
    // An older version says nothing of a newer one still on its way, which reports itself.
    if (!sameSavedContent(*current, draft))
        return;
    if (landed) {
        draftSaveLandedIn_.insert(draft.id, refreshGeneration_);
        forgetUnsavedDraft(draft.id);
    } else
        retryDraftSaveLater(draft.id);
}

QList<Draft> DesktopAppModel::withUnsavedDrafts(QList<Draft> backend, quint64 readSince) {
    // Sent or discarded here, the backend's copy is on its way out: it must not come back.
    backend.removeIf([this](const Draft &draft) { return isDraftGone(draft.id); });
    // Saved while the snapshot was being read, a new draft may be missing from it; a copy it
    // does hold is the backend's to show.
    for (auto landed = draftSaveLandedIn_.cbegin(); landed != draftSaveLandedIn_.cend(); ++landed) {
        if (landed.value() < readSince || unsavedDraftIDs_.contains(landed.key()) ||
            isDraftGone(landed.key()) ||
            std::any_of(backend.cbegin(), backend.cend(),
                        [&](const Draft &stored) { return stored.id == landed.key(); }))
            continue;
        if (const std::optional<Draft> local = currentDraftVersion(landed.key()))
            backend.prepend(*local);
    }
    for (auto id = unsavedDraftIDs_.begin(); id != unsavedDraftIDs_.end();) {
        // Gone here meanwhile: nothing of it is left to keep.
        const std::optional<Draft> local = currentDraftVersion(*id);
        if (!local) {
            id = unsavedDraftIDs_.erase(id);
            continue;
        }
        const auto stored =
            std::find_if(backend.begin(), backend.end(),
                         [&](const Draft &candidate) { return candidate.id == *id; });
        if (stored != backend.end())
            *stored = *local;
        else
            backend.prepend(*local);
        ++id;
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

    // Whatever still answers about this draft (a save, a schedule, a refresh read before the
    // delete lands) must not bring it back.
    goneDraftIDs_.insert(draft.id);
    forgetUnsavedDraft(draft.id);
    QList<Draft> drafts = drafts_;
    drafts.removeIf([&](const Draft &candidate) { return candidate.id == draft.id; });
    setDrafts(std::move(drafts));
    setComposerDraft(std::nullopt);
    setComposerSelectionText({});
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);
    requestFocus(DesktopFocusTarget::threadList);
    setStatusMessage(draft.mode == DraftMode::forward ? QStringLiteral("Forward discarded.")
                     : draft.mode == DraftMode::reply ? QStringLiteral("Reply discarded.")
                                                      : QStringLiteral("Draft discarded."));
    updateDerivedModeState();

    if (!session_)
        return;
    // Arguments are named values: g++ 12 destroys a temporary passed to a coroutine twice.
    const Alive alive(this);
    const QString id = draft.id;
    [](Alive self, QString id) -> QCoro::Task<> {
        const std::optional<SupabaseSession> session = co_await self->currentSession();
        if (!self || !session)
            co_return;
        try {
            // Goes out after any save of the draft still under way, which would otherwise
            // bring it back.
            co_await self->supabaseClient_->deleteDraft(id);
        } catch (...) {
            // The draft stays hidden here for this run; the backend keeps its copy.
        }
    }(alive, id);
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

void DesktopAppModel::storeDraftVersion(const Draft &draft) {
    // A late answer about a draft sent or discarded meanwhile must not bring it back.
    if (isDraftGone(draft.id))
        return;
    if (composerDraft_ && composerDraft_->id == draft.id)
        setComposerDraft(draft);
    keepDraftVersion(draft);
}

bool DesktopAppModel::isDraftGone(const QString &id) const {
    return goneDraftIDs_.contains(id);
}

} // namespace kestrevale
