#include "app_model/DesktopAppModel.h"

#include "services/SupabaseClient.h"

namespace kestrevale {

namespace {

// Not a member: a save outlives the model that started it, and needs only the client.
QCoro::Task<> saveQuietly(const SupabaseClient &client, SupabaseSession session, Draft draft) {
    try {
        co_await client.saveDraft(std::move(session), std::move(draft));
    } catch (...) {
        // The next edit saves again, and a send saves and reports before it goes out.
    }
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
    saveQuietly(*supabaseClient_, std::move(session), std::move(draft));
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
