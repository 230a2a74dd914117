#include "app_model/DesktopAppModel.h"

#include "model/DisplayFormatting.h"
#include "services/AsyncLatch.h"
#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/PostgrestError.h"
#include "services/rest/SupabaseClient.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace kestrevale {

namespace {

using Kind = DraftOperation::Kind;
using Outcome = DraftOperationResult::Outcome;

// The failed try after which the user hears of it: a blip passes unseen, an outage does not.
constexpr int failuresBeforeNotice = 3;

const QString notSentText = QStringLiteral("The reply was not sent.");
const QString notScheduledText = QStringLiteral("The reply was not scheduled.");
const QString parkedDraftText = QStringLiteral(
    "The draft is not saved yet. It is kept on this computer and goes to the server at the next "
    "sign-in.");

// The subject a draft's conversation goes by: the draft's own, without the prefix its reply or
// forward put before it.
QString conversationSubject(const Draft &draft) {
    const QString subject = draft.subject.trimmed();
    const QString prefix = draft.mode == DraftMode::forward ? QStringLiteral("fwd:")
                           : draft.mode == DraftMode::reply ? QStringLiteral("re:")
                                                            : QString();
    if (!prefix.isEmpty() && subject.startsWith(prefix, Qt::CaseInsensitive))
        return subject.mid(prefix.size()).trimmed();
    return subject;
}

// The draft as the status line names it: "The reply to Lunch on Friday". Several drafts may be
// waiting, and a check may outlast the composer that was open on its draft.
QString draftPhrase(const Draft &draft) {
    const QString subject = conversationSubject(draft);
    const bool named = !isBlankName(subject);
    switch (draft.mode) {
    case DraftMode::forward:
        return named ? QStringLiteral("The forward of ") + isolatedName(subject)
                     : QStringLiteral("The forward");
    case DraftMode::compose:
        return named ? QStringLiteral("The message ") + isolatedName(subject)
                     : QStringLiteral("The message");
    case DraftMode::reply:
        break;
    }
    return named ? QStringLiteral("The reply to ") + isolatedName(subject)
                 : QStringLiteral("The reply");
}

QString checkingSendText(const Draft &draft) {
    return draftPhrase(draft) +
           QStringLiteral(" may have gone out. Kestrevale is checking whether it was sent.");
}

QString checkingScheduleText(const Draft &draft) {
    return draftPhrase(draft) +
           QStringLiteral(" may have been scheduled. Kestrevale is checking whether it was.");
}

// A send pressed before the program last ended goes at this start, and the user is told: the
// press is never dropped in silence.
QString sendingAfterRestartText(const Draft &draft) {
    return draftPhrase(draft) +
           QStringLiteral(" was not sent before Kestrevale quit. It is being sent now\u2026");
}

QString sentAfterRestartText(const Draft &draft) {
    return draftPhrase(draft) +
           QStringLiteral(" was sent. Send was pressed before Kestrevale quit.");
}

QString checkingText(const DraftLine &line) {
    return line.settlingSend() ? checkingSendText(line.newest())
                               : checkingScheduleText(line.newest());
}

// A status that says the request itself will not do, whenever it is sent: not an outage. An
// expired token (401) is renewed by the next sign-in lookup, and 408 and 429 ask to come back.
bool isRefusal(int status) {
    return status >= 400 && status <= 499 && status != 401 && status != 408 && status != 429;
}

DraftOperationResult judgeWrite(const std::exception &error) {
    int status = 0;
    if (const auto *rest = dynamic_cast<const PostgrestError *>(&error))
        status = rest->status();
    else if (const auto *plain = dynamic_cast<const DesktopError *>(&error))
        status = plain->httpStatus();
    return {.outcome = isRefusal(status) ? Outcome::refused : Outcome::failed,
            .reason = describe(error),
            .executeAt = {}};
}

// A send or schedule acts once on the control plane. An answer, or a connection that never
// opened, says it did not act; a connection lost after the request went out says nothing.
DraftOperationResult judgeLeaving(const std::exception &error) {
    Outcome outcome = Outcome::notActed;
    if (const auto *network = dynamic_cast<const NetworkTransportError *>(&error)) {
        switch (network->code()) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
            break;
        default:
            outcome = Outcome::unknown;
        }
    }
    return {.outcome = outcome, .reason = describe(error), .executeAt = {}};
}

} // namespace

QString DesktopAppModel::defaultDataDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

const DraftLine *DesktopAppModel::draftLine(const QString &id) const {
    const auto line = draftLines_.find(id);
    return line == draftLines_.end() ? nullptr : &line->second;
}

bool DesktopAppModel::isSending(const QString &draftID) const {
    if (sendsAwaitingSignIn_.contains(draftID))
        return true;
    const DraftLine *line = draftLine(draftID);
    return line && line->hasSendQueued();
}

void DesktopAppModel::syncComposerSending() {
    const bool sending = composerDraft_ && isSending(composerDraft_->id);
    // Said for as long as the composer takes no typing, so the user knows why.
    if (sending && !composerSending_)
        setStatusMessage(draftPhrase(*composerDraft_) + QStringLiteral(" is being sent\u2026"));
    store(composerSending_, sending, &DesktopAppModel::composerSendingChanged);
}

bool DesktopAppModel::refusesChangeWhileSending(const Draft &draft) {
    if (!isSending(draft.id))
        return false;
    // The time of a schedule and the place of the caret are no part of the mail.
    const std::optional<Draft> current = currentDraftVersion(draft.id);
    if (current) {
        Draft mail = draft;
        mail.selectionStart = current->selectionStart;
        mail.selectionEnd = current->selectionEnd;
        mail.scheduledFor = current->scheduledFor;
        if (mail == *current)
            return false;
    }
    setStatusMessage(draftPhrase(draft) +
                     QStringLiteral(" is being sent as it was when Send was pressed. What changed "
                                    "after Send was not sent."));
    return true;
}

DraftLine &DesktopAppModel::draftLineFor(const Draft &draft) {
    return draftLines_.try_emplace(draft.id, draft).first->second;
}

void DesktopAppModel::openDone(const DraftOperation &operation) {
    syncComposerSending();
    if (operation.done)
        operation.done->open();
}

void DesktopAppModel::dropDraftOperations(const QList<DraftOperation> &dropped,
                                          const QString &reason) {
    for (const DraftOperation &operation : dropped) {
        if (!reason.isEmpty() && operation.kind == Kind::send && operation.pressedBeforeRestart)
            // Pressed before the program last ended, perhaps long ago: said in the words of a
            // reply that did not go.
            setStatusMessage(notSentText + QStringLiteral(" The draft could not be saved: ") +
                             isolatedName(reason));
        else if (!reason.isEmpty() && operation.kind == Kind::send)
            setStatusMessage(QStringLiteral("The draft could not be saved, so it was not sent: ") +
                             isolatedName(reason));
        else if (!reason.isEmpty() && operation.kind == Kind::schedule)
            setStatusMessage(
                QStringLiteral("The draft could not be saved, so it was not scheduled: ") +
                isolatedName(reason));
        openDone(operation);
    }
}

void DesktopAppModel::advanceDraftLines() {
    QStringList ids;
    for (const auto &[id, line] : draftLines_)
        ids.append(id);
    for (const QString &id : std::as_const(ids))
        advanceDraftLine(id);
}

void DesktopAppModel::parkDraftLine(DraftLine &line) {
    const QList<DraftOperation> dropped = line.dropUnstartedLeaving();
    if (dropped.isEmpty())
        return;
    const bool send = std::any_of(dropped.cbegin(), dropped.cend(),
                                  [](const DraftOperation &op) { return op.kind == Kind::send; });
    setStatusMessage(send ? notSentText : notScheduledText);
    dropDraftOperations(dropped, {});
    // On disk at once: a start after a crash must not send what the user was told did not go.
    writeDraftFile();
}

void DesktopAppModel::advanceDraftLine(const QString &id) {
    const auto found = draftLines_.find(id);
    if (found == draftLines_.end() || !isLive())
        return;
    DraftLine &line = found->second;
    // Signed out, or the sign-in lapsed: the line waits, here and on disk, for its user's next
    // sign-in; what is still out concludes it meanwhile.
    if (!session_) {
        parkDraftLine(line);
        return;
    }
    if (line.settling()) {
        if (!settleRuns_.contains(id)) {
            const quint64 run = ++settleRunNumbers_;
            settleRuns_.insert(id, run);
            settleLostAnswer(id, run);
        }
        return;
    }
    // A request of this draft from before the line was last put away is still out: nothing
    // newer goes until it has answered or timed out, or it could land over what follows.
    if (!line.inFlight() && draftRequestsOut_.value(id) > 0)
        return;
    // The same for a request the file says was out when the line was taken up again: sent by
    // an earlier run, the backend may still apply it until its time-out has passed, so what it
    // would undo waits; sent by this run, it has answered by now.
    if (!line.inFlight() && !line.requestsMayBeOut().isEmpty()) {
        const std::chrono::milliseconds timeout = supabaseClient_->gatewayTimeout();
        line.forgetRequestsMayBeOut(runID_, now().addMSecs(-timeout.count()));
        if (!line.requestsMayBeOut().isEmpty()) {
            QDateTime until;
            for (const DraftRequestMayBeOut &out : line.requestsMayBeOut()) {
                if (!until.isValid() || out.since < until)
                    until = out.since;
            }
            // Taken up again once the oldest can no longer land: what waits may go then, and a
            // line that is done is let go.
            if (!draftRetryTimers_.contains(id)) {
                const quint64 generation = ++draftRetryGenerations_;
                draftRetryTimers_.insert(id, generation);
                const qint64 wait = now().msecsTo(until.addMSecs(timeout.count()));
                QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(wait, 0) + 1), this,
                                   [this, id, generation] {
                                       if (draftRetryTimers_.value(id) != generation)
                                           return;
                                       draftRetryTimers_.remove(id);
                                       advanceDraftLine(id);
                                   });
            }
            if (line.nextWaitsForRequestMayBeOut()) {
                sayDraftHeldByEarlierRequest(line);
                return;
            }
        }
    }
    const quint64 number = ++draftRequestNumbers_;
    DraftOperation *next = line.startNext(number, runID_);
    if (!next) {
        // Everything acknowledged: the line has nothing more to carry. One that ended stays
        // while a read begun before its end may still answer.
        const bool ended = line.ended();
        if (!line.hasUnacknowledgedWork() && !ended && !line.inFlight())
            draftLines_.erase(found);
        scheduleDraftFileWrite();
        if (ended)
            pruneEndedDrafts();
        return;
    }
    const SupabaseSession session = *session_;
    next->startedAt = now().toUTC();
    // On disk before it goes, with the time it left: after a crash the file is never older than
    // what the backend was sent, nothing of the draft goes again until this request can no longer
    // land, and a send killed in flight is settled at the next start, never taken for a draft
    // that was not sent.
    writeDraftFile();
    const DraftOperation operation = *next;
    const Draft draft = line.newest();
    // Arguments are named values: g++ 12 destroys a temporary passed to a coroutine twice.
    runDraftOperation(id, operation, draft, session, number);
}

QCoro::Task<> DesktopAppModel::runDraftOperation(QString id, DraftOperation operation, Draft draft,
                                                 SupabaseSession session, quint64 number) {
    const Alive self(this);
    DraftOperationResult result;
    bool sent = true;
    ++draftRequestsOut_[id];
    quint64 unanswered = 0;
    try {
        // The control plane reads the bearer token: renewed first when it has expired.
        if (operation.kind != Kind::save && operation.kind != Kind::remove) {
            const std::optional<SupabaseSession> fresh = co_await currentSession();
            if (!self)
                co_return;
            if (fresh) {
                session = *fresh;
            } else if (!session_) {
                // The sign-in lapsed before the request left: nothing went out.
                sent = false;
                result = {.outcome =
                              operation.isSendOrSchedule() ? Outcome::notActed : Outcome::failed,
                          .reason = signInAgainText(),
                          .executeAt = {}};
            }
        }
        if (sent) {
            switch (operation.kind) {
            case Kind::save:
                unanswered = watchUnansweredSave();
                co_await supabaseClient_->saveDraft(session, draft);
                break;
            case Kind::remove:
                co_await supabaseClient_->deleteDraft(id);
                break;
            case Kind::cancelSchedule: {
                const CancelScheduledActionRequest request{
                    .actionType = ScheduledActionType::sendLater,
                    .draftID = id,
                    .linkedAccountID = operation.linkedAccountID,
                    .threadID = operation.threadID,
                };
                co_await controlPlaneClient_->cancelScheduledAction(session, request);
                break;
            }
            case Kind::schedule: {
                const ScheduleActionRequest request{
                    .actionType = ScheduledActionType::sendLater,
                    .draftID = id,
                    .linkedAccountID = operation.linkedAccountID,
                    .previewOnly = false,
                    .scheduleInput = operation.scheduleInput,
                    .threadID = operation.threadID,
                    .timezone = operation.timezone,
                };
                const ScheduleActionResponse response =
                    co_await controlPlaneClient_->scheduleAction(session, request);
                result.executeAt = response.executeAt;
                break;
            }
            case Kind::send:
                co_await controlPlaneClient_->sendNow(session, id);
                break;
            }
        }
    } catch (const std::exception &error) {
        result = operation.isSendOrSchedule() ? judgeLeaving(error) : judgeWrite(error);
    }
    if (!self)
        co_return;
    unansweredSaves_.remove(unanswered);
    if (--draftRequestsOut_[id] <= 0)
        draftRequestsOut_.remove(id);
    // Whatever became of the sign-in meanwhile, the answer concludes the operation: the line
    // belongs to its user, and parks until that user signs in again. A line put away since (for
    // another user) or read back from the file takes its front operation up again now, unless
    // it is checking what became of this very send or schedule: the answer tells.
    const auto found = draftLines_.find(id);
    const auto answersCheck = [&] {
        const DraftLine &line = found->second;
        if (!line.settling() || result.outcome == Outcome::unknown)
            return false;
        const DraftOperation &front = line.pending().front();
        return front.kind == operation.kind && front.run == runID_ &&
               front.startedAt == operation.startedAt;
    };
    if (found == draftLines_.end() ||
        (!(found->second.inFlight() && found->second.requestNumber() == number) &&
         !answersCheck())) {
        advanceDraftLine(id);
        co_return;
    }
    concludeDraftOperation(id, result);
}

void DesktopAppModel::concludeDraftOperation(const QString &id,
                                             const DraftOperationResult &result) {
    const auto found = draftLines_.find(id);
    if (found == draftLines_.end() || found->second.pending().isEmpty())
        return;
    DraftLine &line = found->second;
    const DraftOperation front = line.pending().front();
    const bool answered = result.outcome == Outcome::acknowledged;
    // The front operation has ended (rather than waiting to be tried again).
    bool taken = true;

    switch (front.kind) {
    case Kind::save:
    case Kind::remove:
    case Kind::cancelSchedule:
        if (answered) {
            const quint64 saved = line.savingVersion();
            const Draft savedCopy = line.savingDraft();
            line.takeFront();
            if (front.kind == Kind::cancelSchedule)
                line.clearScheduleMayBeHeld();
            if (front.kind == Kind::remove && line.discarded())
                endDraft(id);
            if (front.kind == Kind::save) {
                line.acknowledgeSave(saved);
                // A read still out that began before now may hold an older copy of the draft.
                // Always kept over an earlier copy, which such a read must not show either.
                acknowledgedDrafts_.record(id, savedCopy, backendWork_.acknowledge());
                acknowledgedDrafts_.prune(backendWork_);
                sayDraftSaveLanded();
            }
        } else if (result.outcome == Outcome::refused) {
            taken = false;
            const QList<DraftOperation> dropped = line.refuseFront(result.reason);
            // Asked again at the next sign-in, or the next edit of a draft still kept.
            setStatusMessage(
                (front.kind == Kind::save ? QStringLiteral("The draft could not be saved: ")
                 : front.kind == Kind::remove
                     ? QStringLiteral("The draft could not be deleted: ")
                     : QStringLiteral("The scheduled send could not be called off: ")) +
                result.reason);
            dropDraftOperations(dropped, result.reason);
        } else {
            taken = false;
            const QList<DraftOperation> dropped = line.failFront();
            // Signed out or lapsed, nothing is tried until the next sign-in.
            if (line.failures() == failuresBeforeNotice && front.kind == Kind::save)
                sayDraftNotOnServer(
                    session_
                        ? QStringLiteral("The draft is not saved yet. Kestrevale keeps trying.")
                        : parkedDraftText);
            dropDraftOperations(dropped, result.reason);
            // A send pressed while this try was out is owed a try of its own now, not after
            // the outage's wait.
            if (!line.hasLeavingBehindFront())
                retryDraftLineLater(id);
        }
        break;
    case Kind::schedule:
    case Kind::send:
        if (result.outcome != Outcome::unknown)
            settleRuns_.remove(id);
        if (answered && front.kind == Kind::send) {
            finishSentDraft(id);
            return;
        }
        if (result.outcome == Outcome::unknown) {
            // It stays at the front until the backend says what became of it. Meanwhile the
            // control plane may hold a schedule: a discard calls it off as well.
            if (front.kind == Kind::schedule)
                line.markScheduleMayBeHeld();
            line.beginSettling();
            setStatusMessage(checkingText(line));
            writeDraftFile();
            advanceDraftLine(id);
            return;
        }
        line.takeFront();
        if (answered)
            sayScheduled(id, result.executeAt);
        else if (front.pressedBeforeRestart)
            setStatusMessage(notSentText + QLatin1Char(' ') + result.reason);
        else
            setStatusMessage(result.reason);
        break;
    }
    if (answered)
        resumeWaitingDraftLines();
    if (taken)
        openDone(front);
    // A verdict on a send or schedule is on disk at once: a restart must not check it again.
    if (front.isSendOrSchedule())
        writeDraftFile();
    else
        scheduleDraftFileWrite();
    advanceDraftLine(id);
}

void DesktopAppModel::sayScheduled(const QString &id, const QString &executeAt) {
    const auto found = draftLines_.find(id);
    if (found == draftLines_.end() || found->second.ended())
        return;
    found->second.clearScheduleMayBeHeld();
    // The time belongs to the draft the request named, even when the composer has moved on: the
    // control plane will send that draft then.
    const QString shown = keepScheduledVersion(found->second.newest(), executeAt);
    setStatusMessage(QStringLiteral("Send later locked for ") + shown + QLatin1Char('.'));
}

QString DesktopAppModel::keepScheduledVersion(const Draft &fallback, const QString &executeAt) {
    Draft scheduled = currentDraftVersion(fallback.id).value_or(fallback);
    scheduled.scheduledFor = executeAt;
    storeDraftVersion(scheduled);
    const QString shown = formatTimestamp(executeAt);
    setSchedulePanelOpen(false);
    setSchedulePreview(shown);
    return shown;
}

bool DesktopAppModel::isSettlingLostAnswer() const {
    return std::any_of(draftLines_.cbegin(), draftLines_.cend(),
                       [](const auto &entry) { return entry.second.settling(); });
}

QCoro::Task<> DesktopAppModel::settleLostAnswer(QString id, quint64 run) {
    const Alive self(this);
    const auto settling = [this, &id, run]() -> DraftLine * {
        const auto found = draftLines_.find(id);
        if (found == draftLines_.end() || !found->second.settling() ||
            found->second.pending().isEmpty() || settleRuns_.value(id) != run)
            return nullptr;
        return &found->second;
    };
    DraftLine *line = settling();
    if (!line)
        co_return;
    if (!session_) {
        // Read again at the next sign-in.
        settleRuns_.remove(id);
        co_return;
    }
    const bool send = line->pending().front().kind == DraftOperation::Kind::send;
    const QString checking = checkingText(*line);
    // Until the request's own time-out has passed the control plane may still act on it: a read
    // that finds nothing done then says nothing yet.
    const QDateTime wentOut = line->pending().front().startedAt;
    const QDateTime verdictFrom =
        wentOut.isValid() ? wentOut.addMSecs(controlPlaneClient_->timeout().count()) : QDateTime();
    const QDateTime readAt = now();
    const bool conclusive = !verdictFrom.isValid() || readAt >= verdictFrom;
    // Said again on each read: an outage's own words must not hide that the reply may have gone.
    setStatusMessage(checking);
    bool read = false;
    std::optional<HeldDraft> held;
    try {
        held = co_await supabaseClient_->heldDraft(id);
        read = true;
    } catch (const std::exception &) {
        // Read again after the wait, as an outage allows.
    }
    if (!self)
        co_return;
    line = settling();
    if (!line)
        co_return;
    // The control plane removes a draft it has sent, and marks the row of one it will send.
    const bool acted = read && (send ? !held : held && held->scheduledFor);
    if (acted || (read && conclusive)) {
        settleRuns_.remove(id);
        if (acted && send) {
            finishSentDraft(id);
            co_return;
        }
        const DraftOperation front = line->takeFront();
        if (acted) {
            sayScheduled(id, *held->scheduledFor);
        } else if (send) {
            setStatusMessage(notSentText);
        } else {
            // Nothing is held to call off; a discard asked meanwhile still calls it off, harmless.
            line->clearScheduleMayBeHeld();
            setStatusMessage(notScheduledText);
        }
        openDone(front);
        // On disk at once: a restart must not check it again.
        writeDraftFile();
        advanceDraftLine(id);
        co_return;
    }
    std::chrono::milliseconds wait = durations_.sendSettleRecheck;
    if (read && verdictFrom.isValid())
        wait = std::clamp(std::chrono::milliseconds(now().msecsTo(verdictFrom) + 1),
                          std::chrono::milliseconds(1), wait);
    QTimer::singleShot(wait, this, [this, id, run] { settleLostAnswer(id, run); });
}

void DesktopAppModel::finishSentDraft(const QString &id) {
    const auto found = draftLines_.find(id);
    if (found == draftLines_.end())
        return;
    const bool pressedBeforeRestart = found->second.hasSendPressedBeforeRestart();
    const Draft sent = found->second.newest();
    const QList<DraftOperation> ended = found->second.finishSent();
    draftRetryTimers_.remove(id);
    settleRuns_.remove(id);
    // Recorded, on disk, before anything else: a read, a restart or another user's sign-in
    // that follows must not bring it back while the backend still holds its row.
    endDraft(id);
    // Sent: a copy left behind in the list could be opened and sent again before the refresh
    // brings the backend's list.
    QList<Draft> drafts = drafts_;
    drafts.removeIf([&](const Draft &candidate) { return candidate.id == id; });
    setDrafts(std::move(drafts));
    if (composerDraft_ && composerDraft_->id == id)
        closeSentComposer();
    setStatusMessage(pressedBeforeRestart
                         ? sentAfterRestartText(sent)
                         : QStringLiteral("Draft sent through the control plane."));
    for (const DraftOperation &operation : ended)
        openDone(operation);
    pruneEndedDrafts();
    refreshMailbox();
}

void DesktopAppModel::endDraft(const QString &id) {
    endedDrafts_.end(id, now(), backendWork_.acknowledge());
    acknowledgedDrafts_.forget(id);
    writeDraftFile();
}

void DesktopAppModel::pruneEndedDrafts() {
    if (endedDrafts_.prune(backendWork_, now()))
        scheduleDraftFileWrite();
    for (auto it = draftLines_.begin(); it != draftLines_.end();) {
        const DraftLine &line = it->second;
        const std::optional<EndedDrafts::Number> end = endedDrafts_.endedAt(it->first);
        // With its record gone, no read can show the draft any more either.
        const bool done = line.ended() && line.pending().isEmpty() && !line.inFlight() &&
                          !draftRequestsOut_.contains(it->first) &&
                          !(end && backendWork_.readRunningBefore(*end));
        if (!done) {
            ++it;
            continue;
        }
        draftRetryTimers_.remove(it->first);
        settleRuns_.remove(it->first);
        it = draftLines_.erase(it);
    }
}

void DesktopAppModel::sayDraftHeldByEarlierRequest(const DraftLine &line) {
    const QString text =
        draftPhrase(line.newest()) +
        (line.hasSendPressedBeforeRestart()
             ? QStringLiteral(" was not sent before Kestrevale quit. It is sent once a request "
                              "sent before Kestrevale restarted has timed out.")
             : QStringLiteral(" is kept on this computer. It goes to the server once a request "
                              "sent before Kestrevale restarted has timed out."));
    // After the words of a sign-in that takes the line up, which come in this same turn.
    QTimer::singleShot(0, this, [this, id = line.id(), text] {
        const DraftLine *held = draftLine(id);
        if (held && held->nextWaitsForRequestMayBeOut() && statusMessage_ != text)
            sayDraftNotOnServer(text);
    });
}

void DesktopAppModel::retryDraftLineLater(const QString &id) {
    const auto found = draftLines_.find(id);
    if (found == draftLines_.end())
        return;
    found->second.waitToRetry();
    const quint64 generation = ++draftRetryGenerations_;
    draftRetryTimers_.insert(id, generation);
    // 2^16 times the first wait is past any longest wait worth setting.
    const int doublings = std::clamp(found->second.failures() - 1, 0, 16);
    const std::chrono::milliseconds wait = std::min<std::chrono::milliseconds>(
        durations_.draftRetryFirst * (1 << doublings), durations_.draftRetryLongest);
    QTimer::singleShot(wait, this, [this, id, generation] {
        if (draftRetryTimers_.value(id) != generation)
            return;
        draftRetryTimers_.remove(id);
        const auto line = draftLines_.find(id);
        if (line == draftLines_.end())
            return;
        line->second.endWait();
        advanceDraftLine(id);
    });
}

void DesktopAppModel::resumeWaitingDraftLines() {
    QStringList waiting;
    for (auto &[id, line] : draftLines_) {
        if (line.waitingToRetry()) {
            line.retryNow();
            waiting.append(id);
        }
    }
    for (const QString &id : std::as_const(waiting)) {
        draftRetryTimers_.remove(id);
        advanceDraftLine(id);
    }
}

QCoro::Task<> DesktopAppModel::queueAndWait(const Draft &draft, DraftOperation operation) {
    if (isDraftGone(draft.id))
        co_return;
    const std::shared_ptr<AsyncLatch> done = std::make_shared<AsyncLatch>();
    operation.done = done;
    DraftLine &line = draftLineFor(draft);
    // Never edited: its text reaches the backend before the control plane reads it.
    if (line.version() == 0)
        line.edit(currentDraftVersion(draft.id).value_or(draft));
    line.queueLeaving(std::move(operation));
    syncComposerSending();
    // The press is on disk before anything else (write ahead): a quit or a crash a moment later,
    // while the save before it is still out, leaves it for the next start with the text it
    // carries.
    writeDraftFile();
    advanceDraftLine(draft.id);
    co_await done->wait();
}

void DesktopAppModel::scheduleDraftFileWrite() {
    if (draftFileWriteDue_)
        return;
    draftFileWriteDue_ = true;
    // Not pushed back by later changes: a steady stream of keys still reaches the disk.
    QTimer::singleShot(durations_.draftFileDelay, this, [this] {
        if (draftFileWriteDue_)
            writeDraftFile();
    });
}

void DesktopAppModel::writeDraftFile(bool reportFailure) {
    draftFileWriteDue_ = false;
    // The lines in memory are their owner's, signed in or parked.
    const std::optional<QString> userID = draftFileOwner_;
    if (!isLive() || !userID)
        return;
    QList<DraftLine> kept;
    for (const auto &[id, line] : draftLines_) {
        if (line.hasUnacknowledgedWork())
            kept.append(line);
    }
    if (unsavedDraftFile_.write(*userID, kept, endedDrafts_)) {
        draftFileWriteReported_ = false;
        return;
    }
    if (reportFailure && !draftFileWriteReported_)
        setStatusMessage(
            QStringLiteral("The draft could not be kept on this computer until it is saved."));
    draftFileWriteReported_ = draftFileWriteReported_ || reportFailure;
}

void DesktopAppModel::restoreDraftLines(const QString &userID) {
    if (!isLive())
        return;
    if (draftFileOwner_ != userID) {
        // Another user's parked lines go to their own file first.
        if (draftFileOwner_) {
            parkDraftLines();
            releaseDraftLines();
        }
        const UnsavedDraftFile::Contents kept = unsavedDraftFile_.read(userID);
        std::optional<QString> notice;
        if (kept.unusable) {
            // Whatever it holds stays where the user can get at it; nothing is written over it.
            // The status line names the copy's file alone: a whole path would push the time it
            // carries past the window's edge.
            const std::optional<QString> aside = unsavedDraftFile_.keepAside(userID, now());
            notice = aside ? QStringLiteral("The drafts kept on this computer could not be read, "
                                            "so they were left out and put aside in ") +
                                 QFileInfo(*aside).fileName() + QLatin1Char('.')
                           : QStringLiteral("The drafts kept on this computer could not be read, "
                                            "so they were left out.");
            if (aside)
                draftFileOwner_ = userID;
        } else {
            draftFileOwner_ = userID;
        }
        endedDrafts_ = kept.ended;
        if (notice) {
            // After the sign-in's own words, which come in this same turn.
            QTimer::singleShot(0, this, [this, text = *notice] { setStatusMessage(text); });
        }
        QStringList told;
        for (DraftLine line : kept.lines) {
            // What this run holds of the draft is at least as new as the copy.
            if (draftLines_.contains(line.id()) || endedDrafts_.contains(line.id()))
                continue;
            const QList<DraftOperation> dropped = line.resumeAfterRestart();
            if (line.hasSendPressedBeforeRestart())
                told.append(sendingAfterRestartText(line.newest()));
            // Nothing the user pressed goes unsaid: a schedule asked for before the program
            // ended is not made at some later time than the one asked for.
            for (const DraftOperation &operation : dropped)
                told.append(operation.kind == Kind::send ? notSentText : notScheduledText);
            if (line.hasUnsavedText())
                upsertLocalDraft(line.newest());
            draftLines_.try_emplace(line.id(), line);
        }
        if (!told.isEmpty()) {
            // After the sign-in's own words, which come in this same turn.
            told.removeDuplicates();
            QTimer::singleShot(
                0, this, [this, text = told.join(QLatin1Char(' '))] { setStatusMessage(text); });
        }
    }
    // Signed in again after the session was lost, or at the start: what waited for it goes now,
    // a refused delete or cancellation included.
    for (auto &[id, line] : draftLines_)
        line.resumeAtSignIn();
    draftRetryTimers_.clear();
    // A send whose answer was lost before the restart is still out until its verdict.
    syncComposerSending();
    advanceDraftLines();
}

void DesktopAppModel::parkDraftLines() {
    for (auto &[id, line] : draftLines_)
        parkDraftLine(line);
}

void DesktopAppModel::releaseDraftLines() {
    writeDraftFile(false);
    const std::map<QString, DraftLine> lines = std::exchange(draftLines_, {});
    endedDrafts_ = {};
    draftRetryTimers_.clear();
    settleRuns_.clear();
    acknowledgedDrafts_.clear();
    draftFileOwner_.reset();
    for (const auto &[id, line] : lines) {
        for (const DraftOperation &operation : line.pending())
            openDone(operation);
    }
    syncComposerSending();
}

} // namespace kestrevale
