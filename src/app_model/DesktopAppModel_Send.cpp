#include "app_model/DesktopAppModel.h"

#include "model/DisplayFormatting.h"
#include "model/LocalCalendar.h"
#include "model/RelativeTime.h"

namespace kestrevale {

QCoro::Task<> DesktopAppModel::scheduleDraft() {
    if (!composerDraft_) {
        setStatusMessage(QStringLiteral("Open a reply draft before scheduling."));
        co_return;
    }
    const Draft draft = *composerDraft_;
    const QString phrase = scheduleInput_;
    const Alive self(this);

    if (isLive()) {
        if (!session_) {
            const std::optional<SupabaseSession> session = co_await currentSession();
            if (!self)
                co_return;
            if (!session) {
                setStatusMessage(signInAgainText());
                co_return;
            }
        }
        if (isDraftGone(draft.id))
            co_return;
        // The control plane sends the copy the backend holds when the time comes: the
        // schedule goes out in the draft's line, after the save of the text it was given.
        DraftOperation schedule = DraftOperation::of(DraftOperation::Kind::schedule);
        schedule.scheduleInput = phrase;
        schedule.timezone = systemTimeZoneIdentifier();
        schedule.linkedAccountID = draft.linkedAccountID;
        schedule.threadID = draft.threadID;
        co_await queueAndWait(draft, std::move(schedule));
        co_return;
    }

    // Only the demo and UI-test workspaces keep a schedule on this machine alone.
    const QString shown = keepScheduledVersion(draft, parseRelativeTime(phrase, now()));
    setStatusMessage(QStringLiteral("Draft scheduled locally for ") + shown + QLatin1Char('.'));
}

QCoro::Task<> DesktopAppModel::sendNow() {
    if (!composerDraft_)
        co_return;
    const Draft draft = *composerDraft_;
    const Alive self(this);

    // A second press while the send is on its way would send the draft twice; one while its
    // lost answer is being checked waits for the verdict: after "not sent" the user presses again.
    const auto underWay = [this, &draft] {
        const DraftLine *line = draftLine(draft.id);
        if (line && line->settlingSend())
            setStatusMessage(QStringLiteral("The first send is still being checked."));
        return isDraftGone(draft.id) || (line && line->hasSendQueued());
    };
    if (isLive() && session_) {
        if (underWay())
            co_return;
        co_await queueAndWait(draft, DraftOperation::of(DraftOperation::Kind::send));
        co_return;
    }

    // The draft goes as it stands now: it takes no change while the sign-in is looked up either.
    const bool live = isLive();
    if (live) {
        if (sendsAwaitingSignIn_.contains(draft.id))
            co_return;
        sendsAwaitingSignIn_.insert(draft.id);
        syncComposerSending();
    }
    const std::optional<SupabaseSession> session = co_await currentSession();
    if (!self)
        co_return;
    if (live)
        sendsAwaitingSignIn_.remove(draft.id);
    if (session && !underWay()) {
        // Its line holds the send from here on.
        co_await queueAndWait(draft, DraftOperation::of(DraftOperation::Kind::send));
        co_return;
    }
    syncComposerSending();
    if (session)
        co_return;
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
}

} // namespace kestrevale
