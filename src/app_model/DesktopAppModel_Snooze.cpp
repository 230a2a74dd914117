#include "app_model/DesktopAppModel.h"

#include "model/DisplayFormatting.h"
#include "model/LocalCalendar.h"
#include "model/RelativeTime.h"
#include "services/DesktopError.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/SupabaseClient.h"

#include <QTimeZone>

namespace kestrevale {

namespace {

ThreadSummary snoozed(ThreadSummary thread, const QString &until) {
    thread.triageStatus = TriageStatus::waiting;
    thread.snoozedUntil = until;
    return thread;
}

} // namespace

std::optional<ThreadSummary> DesktopAppModel::actionPromptTargetThread() const {
    if (!actionPromptTargetThreadID_)
        return std::nullopt;
    return threadByID(*actionPromptTargetThreadID_);
}

QCoro::Task<> DesktopAppModel::snoozeThread(QString phrase) {
    // The prompt took its conversation as it opened; one opened on none snoozes none.
    const std::optional<ThreadSummary> target =
        actionPromptKind_ ? actionPromptTargetThread() : triageTarget();
    if (!target) {
        closeActionPrompt(true);
        setStatusMessage(QStringLiteral("Select a conversation first."));
        co_return;
    }
    const ListNeighbours neighbours = listNeighbours(target->id);
    // The server reads the phrase as typed; only a blank one is replaced.
    const QString scheduleInput =
        phrase.trimmed().isEmpty() ? QStringLiteral("In 1 hour") : std::move(phrase);
    const QString localTime = parseRelativeTime(scheduleInput, now());
    const CancelScheduledActionRequest cancellation = snoozeCancellation(*target);
    const auto outcome = std::make_shared<ActionOutcome>();
    outcome->leftAs = snoozed(*target, localTime);
    const UndoState undo{
        .threadID = target->id,
        .operationLabel = QStringLiteral("snooze"),
        .expiresAt = now().addDuration(durations_.undoLifetime),
        // The snooze leaves the hidden set alone, so taking it back leaves it as it is.
        .wasHidden = hiddenThreadIDs_.contains(target->id),
        .originalThread = *target,
        .providerUndo = std::nullopt,
        .scheduleCancel = cancellation,
    };
    quint64 edit = 0;
    {
        const ThreadListBatch batch(*this);
        // The snooze time alone keeps the thread out of every view but the reminders, which
        // list it at once.
        edit = showEdit(*target,
                        ThreadEdit{.apply =
                                       [localTime](const ThreadSummary &below) {
                                           return snoozed(below, localTime);
                                       },
                                   .hides = std::nullopt,
                                   .undoes = std::nullopt},
                        neighbours);
        outcome->action = edit;
        recordUndo(undo, outcome);
        closeActionPrompt(true);
        if (!visibleThreadIndex(target->id)) {
            closeReaderIfShowing(target->id);
            advanceSelection(neighbours);
        } else {
            reconcileSelection();
        }
    }

    const Alive self(this);
    // The schedule and the row it leads to go out as one operation of the thread's line.
    ThreadAction action(*this, target->id, edit, undo.operationLabel);
    const bool mayLeave = co_await action.turn();
    if (!mayLeave)
        co_return;
    const SessionLookup lookup = co_await lookUpSession();
    if (!self)
        co_return;
    const std::optional<SupabaseSession> &session = lookup.session;
    if (!session) {
        if (keepsLocalChanges()) {
            action.confirm();
            setStatusMessage(QStringLiteral("Local demo: snoozed until ") +
                             formatTimestamp(localTime) + QLatin1Char('.'));
            co_return;
        }
        abandonSignedOutEdit(action, lookup, undo);
        co_return;
    }

    // Requests are named, not temporaries of the awaited calls: g++ 12 may destroy such a
    // temporary twice.
    ScheduleActionRequest request{
        .actionType = ScheduledActionType::unsnooze,
        .draftID = std::nullopt,
        .linkedAccountID = target->linkedAccountID,
        .previewOnly = false,
        .scheduleInput = scheduleInput,
        .threadID = target->id,
        .timezone = systemTimeZoneIdentifier(),
    };
    QString executeAt;
    try {
        ScheduleActionResponse response =
            co_await controlPlaneClient_->scheduleAction(*session, std::move(request));
        if (!self)
            co_return;
        executeAt = std::move(response.executeAt);
    } catch (const std::exception &error) {
        // A schedule whose reply was lost may stand on the server: the undo calls it off.
        outcome->acted = true;
        if (!self)
            co_return;
        action.withdraw();
        if (action.sameSignIn())
            setStatusMessage(describe(error));
        co_return;
    }

    // The sign-in ended since the schedule left: the row it leads to never leaves, so the
    // thread's stored state is as it was. The schedule stands, for the undo to call off.
    if (!action.sameSignIn()) {
        outcome->acted = true;
        action.withdraw();
        co_return;
    }
    // Undone while the schedule was made: the undo waits behind this in the line, so the
    // schedule is called off here, once, and the undo has nothing left to send.
    if (shownThreads_.isUndone(target->id, edit)) {
        action.withdraw();
        try {
            co_await controlPlaneClient_->cancelScheduledAction(*session, cancellation);
        } catch (const std::exception &) {
        }
        co_return;
    }

    // Every earlier action of the thread has answered: the row carries its pin as confirmed.
    const std::optional<ThreadSummary> current = shownThreads_.resultOf(target->id, edit);
    if (!current)
        co_return;
    ThreadStateWriteRow row{
        .pinned = current->pinned,
        .snoozedUntil = executeAt,
        .threadID = target->id,
        .triageStatus = TriageStatus::waiting,
        .userID = session->user.id,
    };
    std::optional<QString> writeFailure;
    try {
        co_await writeThreadState(std::move(row));
    } catch (const std::exception &error) {
        writeFailure = describe(error);
    }
    if (!self)
        co_return;
    if (writeFailure) {
        // An undo that came since calls the schedule off itself, and so does one made once the
        // sign-in that could call it off here has ended.
        const bool undone = shownThreads_.isUndone(target->id, edit);
        const bool callOff = !undone && action.sameSignIn();
        if (!callOff)
            outcome->acted = true;
        action.withdraw();
        if (!action.sameSignIn())
            co_return;
        setStatusMessage(*writeFailure);
        // The thread is back without a stored snooze: the server must not bring it back later
        // as if it had been snoozed.
        if (callOff) {
            try {
                co_await controlPlaneClient_->cancelScheduledAction(*session, cancellation);
            } catch (const std::exception &) {
            }
        }
        co_return;
    }

    outcome->acted = true;
    // The server's time replaces the local estimate.
    action.confirm(snoozed(*current, executeAt));
    if (action.sameSignIn()) {
        setStatusMessage(QStringLiteral("Snoozed until ") + formatTimestamp(executeAt) +
                         QLatin1Char('.'));
    }
}

} // namespace kestrevale
