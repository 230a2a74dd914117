#include "app_model/DesktopAppModel.h"

#include "services/SupabaseClient.h"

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
    upsertLocalDraft(draft);
    if (session_)
        startDraftSave(*session_, std::move(draft));
}

void DesktopAppModel::startDraftSave(SupabaseSession session, Draft draft) {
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
            // Nothing to show: the next edit saves again, and a send saves and reports first.
            landed = false;
        }
        if (self && epoch == self->sessionEpoch_)
            self->noteDraftSave(draft, landed);
    }(*supabaseClient_, alive, sessionEpoch_, std::move(session), std::move(draft));
}

void DesktopAppModel::noteDraftSave(const Draft &draft, bool landed) {
    if (!landed) {
        unsavedDraftIDs_.insert(draft.id);
        return;
    }
    // An older version that landed says nothing of a newer one still on its way.
    const std::optional<Draft> current = currentDraftVersion(draft.id);
    if (!current || sameSavedContent(*current, draft))
        unsavedDraftIDs_.remove(draft.id);
}

QList<Draft> DesktopAppModel::withUnsavedDrafts(QList<Draft> backend) {
    for (auto id = unsavedDraftIDs_.begin(); id != unsavedDraftIDs_.end();) {
        // Sent or discarded here meanwhile: nothing of it is left to keep.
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
    if (draft.mode == DraftMode::compose) {
        closeComposer();
        return;
    }

    QList<Draft> drafts = drafts_;
    drafts.removeIf([&](const Draft &candidate) { return candidate.id == draft.id; });
    setDrafts(std::move(drafts));
    unsavedDraftIDs_.remove(draft.id);
    setComposerDraft(std::nullopt);
    setComposerSelectionText({});
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);
    requestFocus(DesktopFocusTarget::threadList);
    setStatusMessage(draft.mode == DraftMode::forward ? QStringLiteral("Forward discarded.")
                                                      : QStringLiteral("Reply discarded."));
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
            // A refresh shows the draft again; discarding it once more retries.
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
    if (composerDraft_ && composerDraft_->id == draft.id)
        setComposerDraft(draft);
    upsertLocalDraft(draft);
    if (session_)
        startDraftSave(*session_, draft);
}

} // namespace kestrevale
