#include "app_model/DesktopAppModel.h"

#include "model/DisplayFormatting.h"
#include "model/LocalCalendar.h"
#include "model/RelativeTime.h"
#include "model/ScheduleActionRequest.h"
#include "services/DesktopError.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/SupabaseClient.h"

#include <QTimeZone>

namespace kestrevale {

QCoro::Task<> DesktopAppModel::scheduleDraft() {
    if (!composerDraft_) {
        setStatusMessage(QStringLiteral("Open a reply draft before scheduling."));
        co_return;
    }
    const Draft draft = *composerDraft_;
    const QString phrase = scheduleInput_;
    const Alive self(this);

    const std::optional<SupabaseSession> session = co_await currentSession();
    if (!self)
        co_return;

    const quint64 epoch = sessionEpoch_;
    QString executeAt;
    if (session) {
        // The control plane sends the copy the backend holds when the time comes.
        if (!co_await saveBeforeLeaving(*session, draft,
                                        QStringLiteral("The draft could not be saved, so it was "
                                                       "not scheduled: ")))
            co_return;
        const ScheduleActionRequest request{
            .actionType = ScheduledActionType::sendLater,
            .draftID = draft.id,
            .linkedAccountID = draft.linkedAccountID,
            .previewOnly = false,
            .scheduleInput = phrase,
            .threadID = draft.threadID,
            .timezone = systemTimeZoneIdentifier(),
        };
        try {
            const ScheduleActionResponse response =
                co_await controlPlaneClient_->scheduleAction(*session, request);
            // Signed out meanwhile: nothing of that session's drafts is shown any more.
            if (!self || epoch != sessionEpoch_)
                co_return;
            // Discarded while the request was out: the server's send must not happen either.
            if (isDraftGone(draft.id)) {
                cancelDiscardedSchedule(*session, request);
                co_return;
            }
            executeAt = response.executeAt;
        } catch (const std::exception &error) {
            if (self && epoch == sessionEpoch_)
                setStatusMessage(describe(error));
            co_return;
        }
    } else if (isLive()) {
        // Only the demo and UI-test workspaces keep a schedule on this machine alone.
        setStatusMessage(signInAgainText());
        co_return;
    } else {
        executeAt = parseRelativeTime(phrase, now());
    }

    if (isDraftGone(draft.id))
        co_return;
    // The time belongs to the draft the request named, even when the composer has moved on:
    // the control plane will send that draft then.
    Draft scheduled = currentDraftVersion(draft.id).value_or(draft);
    scheduled.scheduledFor = executeAt;
    storeDraftVersion(scheduled);

    const QString shown = formatTimestamp(executeAt);
    setSchedulePanelOpen(false);
    setSchedulePreview(shown);
    setStatusMessage((session ? QStringLiteral("Send later locked for ")
                              : QStringLiteral("Draft scheduled locally for ")) +
                     shown + QLatin1Char('.'));
}

QCoro::Task<> DesktopAppModel::sendNow() {
    if (!composerDraft_)
        co_return;
    const Draft draft = *composerDraft_;
    // A second press while this one is on its way would send the draft twice.
    if (draftsBeingSent_.contains(draft.id))
        co_return;
    draftsBeingSent_.insert(draft.id);
    const Alive self(this);
    struct SendingMark {
        const Alive &model;
        const QString &id;
        ~SendingMark() {
            if (model)
                model->draftsBeingSent_.remove(id);
        }
    } mark{self, draft.id};

    const std::optional<SupabaseSession> session = co_await currentSession();
    if (!self)
        co_return;

    if (!session) {
        if (isLive()) {
            // Nothing was sent: the composer stays open with the draft.
            setStatusMessage(signInAgainText());
            co_return;
        }
        upsertLocalDraft(currentDraftVersion(draft.id).value_or(draft));
        if (composerDraft_ && composerDraft_->id == draft.id)
            closeComposer();
        setStatusMessage(
            QStringLiteral("Saved draft locally. Configure Supabase + control plane to send live "
                           "mail."));
        co_return;
    }

    const quint64 epoch = sessionEpoch_;
    if (!co_await saveBeforeLeaving(
            *session, draft, QStringLiteral("The draft could not be saved, so it was not sent: ")))
        co_return;

    try {
        co_await controlPlaneClient_->sendNow(*session, draft.id);
    } catch (const std::exception &error) {
        if (self && epoch == sessionEpoch_) {
            setStatusMessage(describe(error));
            draftsBeingSent_.remove(draft.id);
            saveEditsHeldForSend(draft.id);
        }
        co_return;
    }
    if (!self || epoch != sessionEpoch_)
        co_return;

    // Sent: a copy left behind in the list could be opened and sent again before the refresh
    // brings the backend's list, and a later save would put it back on the backend.
    goneDraftIDs_.insert(draft.id);
    forgetUnsavedDraft(draft.id);
    QList<Draft> drafts = drafts_;
    drafts.removeIf([&](const Draft &candidate) { return candidate.id == draft.id; });
    setDrafts(std::move(drafts));
    if (composerDraft_ && composerDraft_->id == draft.id)
        closeComposer();
    setStatusMessage(QStringLiteral("Draft sent through the control plane."));
    co_await refreshMailbox();
}

QCoro::Task<bool> DesktopAppModel::saveBeforeLeaving(SupabaseSession session, Draft draft,
                                                     QString failurePrefix) {
    const Alive self(this);
    const quint64 epoch = sessionEpoch_;
    // This save joins the draft's queue behind the edits' saves, so it completes only once the
    // newest text has landed; a draft that was never edited reaches the backend this way too.
    const Draft latest = currentDraftVersion(draft.id).value_or(draft);
    try {
        co_await supabaseClient_->saveDraft(std::move(session), latest);
    } catch (const std::exception &error) {
        if (self && epoch == sessionEpoch_) {
            noteDraftSave(latest, false);
            setStatusMessage(failurePrefix + isolatedName(describe(error)));
        }
        co_return false;
    }
    if (!self || epoch != sessionEpoch_)
        co_return false;
    noteDraftSave(latest, true);
    // Discarded while the save was out: it goes nowhere.
    co_return !isDraftGone(draft.id);
}

void DesktopAppModel::saveEditsHeldForSend(const QString &id) {
    const std::optional<Draft> current = currentDraftVersion(id);
    if (current && session_ && unsavedDraftIDs_.contains(id))
        startDraftSave(*session_, *current);
}

void DesktopAppModel::cancelDiscardedSchedule(SupabaseSession session,
                                              ScheduleActionRequest request) {
    const CancelScheduledActionRequest cancellation{
        .actionType = request.actionType,
        .draftID = request.draftID,
        .linkedAccountID = request.linkedAccountID,
        .threadID = request.threadID,
    };
    // Arguments are named values: g++ 12 destroys a temporary passed to a coroutine twice.
    [](const ControlPlaneClient &client, SupabaseSession session,
       CancelScheduledActionRequest cancellation) -> QCoro::Task<> {
        try {
            co_await client.cancelScheduledAction(std::move(session), std::move(cancellation));
        } catch (...) {
            // Nothing more to do here: the draft's row is deleted too, so the control plane
            // finds nothing to send.
        }
    }(*controlPlaneClient_, std::move(session), cancellation);
}

} // namespace kestrevale
