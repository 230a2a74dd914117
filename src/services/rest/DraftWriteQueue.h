#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace kestrevale {

// Orders the backend writes of each draft. The composer saves after every edit, so saves of one
// draft come in bursts; sent side by side they could land out of order and leave an older text
// on the server, and a discard could land before a save that then brings the draft back.
//
// Per draft, at most one write is in flight. A write queued meanwhile waits; a newer one queued
// before it was sent takes its place (the newest version wins), and whoever waited on the
// replaced write is answered by the one that replaced it. Drafts do not wait for each other.
class DraftWriteQueue {
public:
    using Write = std::function<QCoro::Task<>()>;

    DraftWriteQueue();
    // Writes still waiting are dropped and their callers fail with the cancellation error; a
    // write in flight runs to its end, and nothing is sent after it.
    ~DraftWriteQueue();
    DraftWriteQueue(const DraftWriteQueue &) = delete;
    DraftWriteQueue &operator=(const DraftWriteQueue &) = delete;

    // Queues `write` as the newest write of `draftID`; completes (or fails) with the write that
    // carries it to the backend: this one, or a newer one that replaced it.
    QCoro::Task<> enqueue(QString draftID, Write write);

    // Completes once every write of `draftID` queued so far has ended, and fails with the
    // failure of the last of them; completes at once when none is queued or in flight.
    QCoro::Task<> settled(QString draftID);

    bool isIdle(const QString &draftID) const;

private:
    struct Outcome;
    struct Lane;
    using Lanes = QHash<QString, std::shared_ptr<Lane>>;

    static QCoro::Task<> drain(std::shared_ptr<Lanes> lanes, QString draftID,
                               std::shared_ptr<Lane> lane);

    // Shared with the draining coroutines, which may outlive the queue.
    std::shared_ptr<Lanes> lanes_;
};

} // namespace kestrevale
