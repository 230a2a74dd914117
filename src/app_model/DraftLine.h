#pragma once

#include "model/Draft.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kestrevale {

class AsyncLatch;

// One piece of backend work for a draft.
struct DraftOperation {
    enum class Kind { save, schedule, cancelSchedule, remove, send };

    Kind kind = Kind::save;
    // schedule: the phrase and time zone the user gave. schedule and cancelSchedule: what names
    // the scheduled send on the control plane.
    QString scheduleInput;
    QString timezone;
    QString linkedAccountID;
    std::optional<QString> threadID;
    // A send or a schedule that went out: until it answers nobody knows whether it acted, and
    // it is never sent again by itself.
    bool started = false;
    // When it went out: until its own time-out has passed, the backend may still act on it (for
    // a send or schedule, a read before then cannot say it did not).
    QDateTime startedAt;
    // The program run that sent it: within that run the model knows whether it is still out.
    QString run;
    // A save that went out: the version of the text it carried.
    quint64 version = 0;
    // A send pressed in an earlier run of the program that had not gone out when it ended: it
    // goes at this start, after the save before it, and the status line says so. Not part of
    // what is kept on disk (every start finds it again).
    bool pressedBeforeRestart = false;
    // Opened when the operation has ended, one way or another; whoever asked for it may wait.
    // Not part of what is kept on disk.
    std::shared_ptr<AsyncLatch> done;

    static DraftOperation of(Kind kind);
    bool isSendOrSchedule() const { return kind == Kind::send || kind == Kind::schedule; }
};

// What one operation came to.
struct DraftOperationResult {
    enum class Outcome {
        acknowledged,
        // The backend answered no, for good: not retried until something changes.
        refused,
        // Nothing answered (an outage): tried again after a wait.
        failed,
        // A send or schedule answered with an error: it did not act.
        notActed,
        // A send or schedule went out and its connection was lost: it may have acted.
        unknown,
    };
    Outcome outcome = Outcome::acknowledged;
    QString reason;
    // schedule: the time the control plane will send at.
    QString executeAt;
};

// A request of a draft that went out before its line was last written down and taken up again
// (after a restart, or at its user's sign-in after another user's): the backend may still apply
// it until its time-out. The run that sent it follows its answer; no other run can.
struct DraftRequestMayBeOut {
    QDateTime since;
    // What it was; none when an older release did not say.
    std::optional<DraftOperation::Kind> kind;
    // A save: the version of the text it carried; zero when it is not known.
    quint64 version = 0;
    // The program run that sent it.
    QString run;
};

// The ordered backend work of one draft and the newest text it carries. Operations go out one at
// a time, in the order they were made: a save never overtakes a delete, an edit made after Send
// is saved only once the send has answered. Only the model's drafts code drives it; this class
// holds the state and the rules that keep the queue short, and touches no network, so a test can
// read where a draft stands.
class DraftLine {
public:
    explicit DraftLine(Draft newest = {});

    const QString &id() const { return newest_.id; }
    const Draft &newest() const { return newest_; }
    quint64 version() const { return version_; }
    quint64 acknowledgedVersion() const { return acknowledgedVersion_; }
    // Front first; the front one is out when inFlight().
    const QList<DraftOperation> &pending() const { return pending_; }
    bool inFlight() const { return inFlight_; }
    // The front send or schedule went out and its connection was lost: the backend's drafts are
    // being read to learn whether it acted. Nothing of the draft goes out meanwhile.
    bool settling() const { return settling_; }
    bool settlingSend() const {
        return settling_ && !pending_.isEmpty() &&
               pending_.front().kind == DraftOperation::Kind::send;
    }
    // A schedule went out and its answer was lost: the control plane may hold it, so a discard
    // calls it off as well.
    bool scheduleMayBeHeld() const { return scheduleMayBeHeld_; }
    bool discarded() const { return discarded_; }
    // A send was acknowledged: nothing of this draft is saved, restored or sent again.
    bool finished() const { return finished_; }
    bool ended() const { return discarded_ || finished_; }
    // Tries failed in a row in this outage, and whether the next waits for a timer.
    int failures() const { return failures_; }
    bool waitingToRetry() const { return waitingToRetry_; }
    // The backend refused the front operation for good; nothing goes out until the next edit,
    // sign-in, discard, or press of Send or Send later.
    const std::optional<QString> &refusal() const { return refusal_; }
    // Something of it has not been acknowledged: the local file must hold it.
    bool hasUnacknowledgedWork() const;
    // The text shown here is newer than the backend's copy.
    bool hasUnsavedText() const { return !ended() && version_ > acknowledgedVersion_; }
    bool hasSendQueued() const;
    // The send queued is one pressed before the program last ended (resumeAfterRestart()).
    bool hasSendPressedBeforeRestart() const;
    // The version of the text the save now out carries.
    quint64 savingVersion() const { return savingVersion_; }
    // The text the save now out carries.
    const Draft &savingDraft() const { return savingDraft_; }
    // The number the model gave the request now out: only its answer concludes it.
    quint64 requestNumber() const { return requestNumber_; }

    // The user's newest text, and a save of it behind whatever is queued.
    void edit(const Draft &draft);
    // Queues a save of the newest text unless the last queued operation is already a waiting
    // save (which will carry it).
    void queueSave();
    // Queues a send or a schedule, after a save of the newest text; a refused save is tried
    // again for it.
    void queueLeaving(DraftOperation operation);
    // Drops what would only bring the draft back (saves, sends and schedules still waiting),
    // then queues the cancellation of a schedule when `scheduled`, and the delete. Returns what
    // was dropped.
    QList<DraftOperation> discard(bool scheduled);

    // The operation to start now, when one may: nothing is out, no retry is waited for, nothing
    // was refused. A save whose text already landed is dropped on the way.
    // `number` names the request, so that only its own answer concludes it.
    DraftOperation *startNext(quint64 number = 0, const QString &run = {});
    // The front operation answered.
    DraftOperation takeFront();
    // The front save landed with the text of `version`.
    void acknowledgeSave(quint64 version);
    // The front send was acknowledged: the line is finished and its queue dropped (returned).
    QList<DraftOperation> finishSent();
    // The front operation failed for a while (an outage); it stays at the front. Sends and
    // schedules that were waiting behind it when it went out are dropped and returned: their
    // press needed this to land. Those asked while it was out stay for a try of their own.
    QList<DraftOperation> failFront();
    // A send or schedule waits behind the front operation.
    bool hasLeavingBehindFront() const;
    // The front operation was refused for good; like failFront() without a retry.
    QList<DraftOperation> refuseFront(QString reason);
    // The front send's or schedule's answer was lost: it stays at the front, out of reach of
    // startNext(), until a read of the backend settles it.
    void beginSettling();
    void markScheduleMayBeHeld() { scheduleMayBeHeld_ = true; }
    void clearScheduleMayBeHeld() { scheduleMayBeHeld_ = false; }
    // Sends and schedules that have not gone out: with the sign-in gone, the press that asked for
    // them no longer holds, and nothing sends on its own. Returned.
    QList<DraftOperation> dropUnstartedLeaving();
    // A sign-in (of this line's user) began: a refusal is asked again, a back-off ends.
    void resumeAtSignIn();
    // The requests of this draft that went out before the line was last taken up again and may
    // still be applied by the backend, whatever became of their operations since (a discard
    // drops a save).
    const QList<DraftRequestMayBeOut> &requestsMayBeOut() const { return requestsMayBeOut_; }
    // Forgets the requests sent by `answeredRun` (all of its requests of this draft have
    // answered) and those sent before `timedOutBefore`.
    void forgetRequestsMayBeOut(const QString &answeredRun, const QDateTime &timedOutBefore);
    // The operation that would start next must wait for one of those requests: landing after
    // it, the request would undo it (an older text over a newer one, a row back after its delete
    // or its send). A save of the very text a request carried, a call to stop a schedule, and
    // what follows a delete or a cancellation need not wait.
    bool nextWaitsForRequestMayBeOut() const;
    void waitToRetry() { waitingToRetry_ = true; }
    // The wait of this outage's back-off has passed.
    void endWait() { waitingToRetry_ = false; }
    // The outage is over (or a new edit asks again): go now.
    void retryNow();

    // The on-disk form; read() takes what an older format wrote too.
    QJsonObject toJson() const;
    static std::optional<DraftLine> fromJson(const QJsonObject &object);
    // A draft the first format kept: its text had not landed, so it is saved.
    static DraftLine fromOlderCopy(const Draft &draft);
    // A line read back at a start, or at its user's sign-in after another user's: nothing of it
    // is out. A send or schedule that had gone out waits to be settled. A send the user pressed
    // that never went out stays in the line, after the save before it, and goes with the text the
    // line holds, which no edit changes once Send is pressed (it is marked
    // pressedBeforeRestart). A schedule that never went out is dropped (its time was said
    // from the moment of the press), and so is a second send behind one already in the line.
    // Returns what was dropped, for the user to be told. A request that was out may still be
    // applied (requestsMayBeOut()).
    QList<DraftOperation> resumeAfterRestart();

private:
    Draft newest_;
    quint64 version_ = 0;
    quint64 acknowledgedVersion_ = 0;
    QList<DraftOperation> pending_;
    bool inFlight_ = false;
    bool settling_ = false;
    bool scheduleMayBeHeld_ = false;
    bool discarded_ = false;
    bool finished_ = false;
    int failures_ = 0;
    bool waitingToRetry_ = false;
    std::optional<QString> refusal_;
    // The version the save now out carries.
    quint64 savingVersion_ = 0;
    Draft savingDraft_;
    quint64 requestNumber_ = 0;
    // How many operations were queued when the front one went out.
    qsizetype queuedAtStart_ = 0;
    QList<DraftRequestMayBeOut> requestsMayBeOut_;
};

} // namespace kestrevale
