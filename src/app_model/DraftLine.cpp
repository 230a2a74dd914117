#include "app_model/DraftLine.h"

#include "model/Json.h"

#include <QJsonArray>

#include <algorithm>

namespace kestrevale {

namespace {

using Kind = DraftOperation::Kind;

const QString draftKey = QStringLiteral("draft");
const QString versionKey = QStringLiteral("version");
const QString acknowledgedKey = QStringLiteral("acknowledgedVersion");
const QString discardedKey = QStringLiteral("discarded");
const QString operationsKey = QStringLiteral("operations");
const QString kindKey = QStringLiteral("kind");
const QString startedKey = QStringLiteral("started");
const QString startedAtKey = QStringLiteral("startedAt");
const QString scheduleMayBeHeldKey = QStringLiteral("scheduleMayBeHeld");
// What the second format wrote of a request that may be out: its time alone.
const QString requestOutSinceKey = QStringLiteral("requestOutSince");
const QString requestsOutKey = QStringLiteral("requestsOut");
const QString sinceKey = QStringLiteral("since");
const QString runKey = QStringLiteral("run");
const QString textVersionKey = QStringLiteral("textVersion");
const QString scheduleInputKey = QStringLiteral("scheduleInput");
const QString timezoneKey = QStringLiteral("timezone");
const QString accountKey = QStringLiteral("linkedAccountId");
const QString threadKey = QStringLiteral("threadId");

// The names on disk; a later release must keep reading them.
constexpr std::pair<Kind, const char *> kindNames[] = {
    {Kind::save, "save"},
    {Kind::schedule, "schedule"},
    {Kind::cancelSchedule, "cancelSchedule"},
    {Kind::remove, "delete"},
    {Kind::send, "send"},
};

QString kindName(Kind kind) {
    for (const auto &[known, name] : kindNames) {
        if (known == kind)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<Kind> kindNamed(const QString &text) {
    for (const auto &[known, name] : kindNames) {
        if (text == QLatin1String(name))
            return known;
    }
    return std::nullopt;
}

double secondsOf(const QDateTime &time) {
    return time.toMSecsSinceEpoch() / 1000.0;
}

QDateTime timeOf(const QJsonValue &seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds.toDouble() * 1000.0), Qt::UTC);
}

} // namespace

DraftOperation DraftOperation::of(Kind kind) {
    DraftOperation operation;
    operation.kind = kind;
    return operation;
}

DraftLine::DraftLine(Draft newest) : newest_(std::move(newest)) {}

bool DraftLine::hasUnacknowledgedWork() const {
    if (finished_)
        return false;
    // A schedule the control plane may hold is kept in mind until it is called off or replaced,
    // and a request that may still land until its time-out has passed.
    return !pending_.isEmpty() || hasUnsavedText() || scheduleMayBeHeld_ ||
           !requestsMayBeOut_.isEmpty();
}

void DraftLine::forgetRequestsMayBeOut(const QString &answeredRun,
                                       const QDateTime &timedOutBefore) {
    requestsMayBeOut_.removeIf([&](const DraftRequestMayBeOut &out) {
        return out.run == answeredRun || out.since < timedOutBefore;
    });
}

bool DraftLine::nextWaitsForRequestMayBeOut() const {
    const auto next = std::find_if(pending_.cbegin(), pending_.cend(), [&](const auto &operation) {
        return operation.kind != Kind::save || (!ended() && version_ > acknowledgedVersion_);
    });
    if (next == pending_.cend())
        return false;
    return std::any_of(requestsMayBeOut_.cbegin(), requestsMayBeOut_.cend(), [&](const auto &out) {
        // An older release did not say what it was: anything may be undone by it.
        if (!out.kind)
            return true;
        // A send or schedule is settled before anything follows it; a delete or a cancellation
        // landing late undoes nothing that can follow it.
        if (*out.kind != Kind::save)
            return false;
        switch (next->kind) {
        case Kind::save:
            return out.version == 0 || out.version != version_;
        case Kind::cancelSchedule:
            return false;
        default:
            return true;
        }
    });
}

bool DraftLine::hasSendQueued() const {
    return std::any_of(pending_.cbegin(), pending_.cend(), [](const DraftOperation &operation) {
        return operation.kind == Kind::send;
    });
}

bool DraftLine::hasSendPressedBeforeRestart() const {
    return std::any_of(pending_.cbegin(), pending_.cend(), [](const DraftOperation &operation) {
        return operation.kind == Kind::send && operation.pressedBeforeRestart;
    });
}

void DraftLine::edit(const Draft &draft) {
    if (ended())
        return;
    newest_ = draft;
    ++version_;
    refusal_.reset();
    queueSave();
}

void DraftLine::queueSave() {
    if (ended())
        return;
    const bool saveWaits = !pending_.isEmpty() && pending_.back().kind == Kind::save &&
                           !(inFlight_ && pending_.size() == 1);
    if (!saveWaits)
        pending_.append(DraftOperation::of(Kind::save));
}

void DraftLine::queueLeaving(DraftOperation operation) {
    // The press needs the text on the backend, so a save refused before it is asked for once
    // more. Left refused, nothing would ever answer the press; refused again, the press ends
    // with it (refuseFront()).
    if (refusal_ && !pending_.isEmpty() && pending_.front().kind == Kind::save)
        refusal_.reset();
    queueSave();
    pending_.append(std::move(operation));
}

QList<DraftOperation> DraftLine::discard(bool scheduled) {
    QList<DraftOperation> dropped;
    QList<DraftOperation> kept;
    for (qsizetype i = 0; i < pending_.size(); ++i) {
        // A send or schedule being settled went out too: its verdict comes before the delete.
        const bool out = (inFlight_ || settling_) && i == 0;
        const Kind kind = pending_[i].kind;
        if (!out && (kind == Kind::save || kind == Kind::send || kind == Kind::schedule))
            dropped.append(pending_[i]);
        else
            kept.append(pending_[i]);
    }
    pending_ = std::move(kept);
    const bool alreadyDiscarded = discarded_;
    discarded_ = true;
    refusal_.reset();
    waitingToRetry_ = false;
    if (!alreadyDiscarded) {
        if (scheduled || scheduleMayBeHeld_) {
            DraftOperation cancel = DraftOperation::of(Kind::cancelSchedule);
            cancel.linkedAccountID = newest_.linkedAccountID;
            cancel.threadID = newest_.threadID;
            pending_.append(cancel);
        }
        pending_.append(DraftOperation::of(Kind::remove));
    }
    return dropped;
}

DraftOperation *DraftLine::startNext(quint64 number, const QString &run) {
    if (inFlight_ || settling_ || waitingToRetry_ || refusal_ || finished_)
        return nullptr;
    while (!pending_.isEmpty() && pending_.front().kind == Kind::save &&
           (ended() || version_ <= acknowledgedVersion_))
        takeFront();
    if (pending_.isEmpty())
        return nullptr;
    inFlight_ = true;
    requestNumber_ = number;
    queuedAtStart_ = pending_.size();
    DraftOperation &front = pending_.front();
    front.run = run;
    if (front.kind == Kind::save) {
        savingVersion_ = version_;
        savingDraft_ = newest_;
        front.version = version_;
    }
    if (front.isSendOrSchedule())
        front.started = true;
    return &front;
}

DraftOperation DraftLine::takeFront() {
    DraftOperation front = pending_.takeFirst();
    inFlight_ = false;
    settling_ = false;
    failures_ = 0;
    return front;
}

void DraftLine::beginSettling() {
    inFlight_ = false;
    settling_ = true;
}

QList<DraftOperation> DraftLine::dropUnstartedLeaving() {
    QList<DraftOperation> dropped;
    for (qsizetype i = pending_.size() - 1; i >= 0; --i) {
        if (pending_[i].isSendOrSchedule() && !pending_[i].started)
            dropped.prepend(pending_.takeAt(i));
    }
    return dropped;
}

void DraftLine::resumeAtSignIn() {
    refusal_.reset();
    waitingToRetry_ = false;
    failures_ = 0;
}

void DraftLine::acknowledgeSave(quint64 version) {
    acknowledgedVersion_ = std::max(acknowledgedVersion_, version);
}

QList<DraftOperation> DraftLine::finishSent() {
    finished_ = true;
    inFlight_ = false;
    settling_ = false;
    refusal_.reset();
    return std::exchange(pending_, {});
}

namespace {

// Sends and schedules queued behind a front that did not land: the press asked for the text on
// screen to go, and that text is not on the backend.
QList<DraftOperation> dropLeavingBehindFront(QList<DraftOperation> &pending) {
    QList<DraftOperation> dropped;
    for (qsizetype i = pending.size() - 1; i >= 1; --i) {
        if (pending[i].isSendOrSchedule())
            dropped.prepend(pending.takeAt(i));
    }
    return dropped;
}

} // namespace

QList<DraftOperation> DraftLine::failFront() {
    inFlight_ = false;
    // Its request has ended: nothing of it can land any more.
    pending_.front().startedAt = {};
    ++failures_;
    // Sends and schedules asked before this try went out needed it to land. One asked while it
    // was out came with a save of its own, not tried yet: it waits for that try.
    QList<DraftOperation> dropped;
    for (qsizetype i = std::min(queuedAtStart_, pending_.size()) - 1; i >= 1; --i) {
        if (pending_[i].isSendOrSchedule())
            dropped.prepend(pending_.takeAt(i));
    }
    // The front's next try carries the newest text: a save queued right behind it adds nothing.
    while (pending_.size() > 1 && pending_.front().kind == Kind::save &&
           pending_[1].kind == Kind::save)
        pending_.removeAt(1);
    return dropped;
}

bool DraftLine::hasLeavingBehindFront() const {
    return std::any_of(
        pending_.cbegin() + std::min<qsizetype>(1, pending_.size()), pending_.cend(),
        [](const DraftOperation &operation) { return operation.isSendOrSchedule(); });
}

QList<DraftOperation> DraftLine::refuseFront(QString reason) {
    inFlight_ = false;
    pending_.front().startedAt = {};
    refusal_ = std::move(reason);
    return dropLeavingBehindFront(pending_);
}

void DraftLine::retryNow() {
    waitingToRetry_ = false;
    failures_ = 0;
}

QJsonObject DraftLine::toJson() const {
    QJsonArray operations;
    for (const DraftOperation &operation : pending_) {
        QJsonObject entry{{kindKey, kindName(operation.kind)}};
        if (operation.started)
            entry.insert(startedKey, true);
        if (operation.startedAt.isValid()) {
            entry.insert(startedAtKey, secondsOf(operation.startedAt));
            entry.insert(runKey, operation.run);
            if (operation.kind == Kind::save)
                entry.insert(textVersionKey, double(operation.version));
        }
        if (operation.isSendOrSchedule() || operation.kind == Kind::cancelSchedule) {
            entry.insert(scheduleInputKey, operation.scheduleInput);
            entry.insert(timezoneKey, operation.timezone);
            entry.insert(accountKey, operation.linkedAccountID);
            if (operation.threadID)
                entry.insert(threadKey, *operation.threadID);
        }
        operations.append(entry);
    }
    QJsonObject object{
        {draftKey, encodeJson(newest_)},
        {versionKey, double(version_)},
        {acknowledgedKey, double(acknowledgedVersion_)},
        {discardedKey, discarded_},
        {operationsKey, operations},
    };
    if (scheduleMayBeHeld_)
        object.insert(scheduleMayBeHeldKey, true);
    if (!requestsMayBeOut_.isEmpty()) {
        QJsonArray requests;
        for (const DraftRequestMayBeOut &out : requestsMayBeOut_) {
            QJsonObject entry{{sinceKey, secondsOf(out.since)}, {runKey, out.run}};
            if (out.kind) {
                entry.insert(kindKey, kindName(*out.kind));
                entry.insert(textVersionKey, double(out.version));
            }
            requests.append(entry);
        }
        object.insert(requestsOutKey, requests);
    }
    return object;
}

std::optional<DraftLine> DraftLine::fromJson(const QJsonObject &object) {
    if (!object[draftKey].isObject() || !object[operationsKey].isArray())
        return std::nullopt;
    DraftLine line(decodeJson<Draft>(object[draftKey]));
    if (line.id().isEmpty())
        return std::nullopt;
    line.version_ = quint64(std::max(0.0, object[versionKey].toDouble()));
    line.acknowledgedVersion_ =
        std::min(line.version_, quint64(std::max(0.0, object[acknowledgedKey].toDouble())));
    line.discarded_ = object[discardedKey].toBool();
    line.scheduleMayBeHeld_ = object[scheduleMayBeHeldKey].toBool();
    for (const QJsonValue &out : object[requestsOutKey].toArray()) {
        if (!out[sinceKey].isDouble())
            return std::nullopt;
        DraftRequestMayBeOut request{.since = timeOf(out[sinceKey]),
                                     .kind = std::nullopt,
                                     .version = 0,
                                     .run = out[runKey].toString()};
        if (out[kindKey].isString()) {
            request.kind = kindNamed(out[kindKey].toString());
            if (!request.kind)
                return std::nullopt;
            request.version = quint64(std::max(0.0, out[textVersionKey].toDouble()));
        }
        line.requestsMayBeOut_.append(request);
    }
    if (object[requestOutSinceKey].isDouble())
        line.requestsMayBeOut_.append(
            DraftRequestMayBeOut{.since = timeOf(object[requestOutSinceKey]),
                                 .kind = std::nullopt,
                                 .version = 0,
                                 .run = {}});
    for (const QJsonValue &value : object[operationsKey].toArray()) {
        const std::optional<Kind> kind = kindNamed(value[kindKey].toString());
        if (!kind)
            return std::nullopt;
        DraftOperation operation = DraftOperation::of(*kind);
        operation.started = value[startedKey].toBool();
        if (value[startedAtKey].isDouble()) {
            operation.startedAt = timeOf(value[startedAtKey]);
            operation.run = value[runKey].toString();
            operation.version = quint64(std::max(0.0, value[textVersionKey].toDouble()));
        }
        operation.scheduleInput = value[scheduleInputKey].toString();
        operation.timezone = value[timezoneKey].toString();
        operation.linkedAccountID = value[accountKey].toString();
        if (value[threadKey].isString())
            operation.threadID = value[threadKey].toString();
        line.pending_.append(operation);
    }
    return line;
}

DraftLine DraftLine::fromOlderCopy(const Draft &draft) {
    DraftLine line(draft);
    line.version_ = 1;
    line.pending_.append(DraftOperation::of(Kind::save));
    return line;
}

QList<DraftOperation> DraftLine::resumeAfterRestart() {
    if (!pending_.isEmpty() && pending_.front().startedAt.isValid()) {
        DraftOperation &front = pending_.front();
        requestsMayBeOut_.append(DraftRequestMayBeOut{.since = front.startedAt,
                                                      .kind = front.kind,
                                                      .version = front.version,
                                                      .run = front.run});
        // A send or schedule keeps its time for its verdict; the others go again as new.
        if (!front.isSendOrSchedule())
            front.startedAt = {};
    }
    inFlight_ = false;
    waitingToRetry_ = false;
    failures_ = 0;
    refusal_.reset();
    settling_ = false;
    QList<DraftOperation> kept;
    QList<DraftOperation> dropped;
    bool sendKept = false;
    for (DraftOperation operation : std::as_const(pending_)) {
        const bool settles = operation.isSendOrSchedule() && operation.started && kept.isEmpty();
        // A schedule that went out may be held by the control plane: a discard calls it off.
        if (operation.kind == Kind::schedule && operation.started)
            scheduleMayBeHeld_ = true;
        if (settles) {
            sendKept = sendKept || operation.kind == Kind::send;
        } else if (operation.kind == Kind::send && !operation.started && !sendKept) {
            // The user pressed Send and the program ended before it went: the press still
            // holds. Its save goes first, as it would have, and it never goes twice: one send
            // in the line answers the press.
            operation.pressedBeforeRestart = true;
            sendKept = true;
        } else if (operation.isSendOrSchedule()) {
            dropped.append(operation);
            continue;
        }
        // Two saves that met once a schedule between them was dropped: one carries the newest
        // text.
        if (operation.kind == Kind::save && !kept.isEmpty() && kept.back().kind == Kind::save)
            continue;
        kept.append(operation);
    }
    pending_ = std::move(kept);
    settling_ =
        !pending_.isEmpty() && pending_.front().isSendOrSchedule() && pending_.front().started;
    return dropped;
}

} // namespace kestrevale
