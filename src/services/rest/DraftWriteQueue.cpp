#include "services/rest/DraftWriteQueue.h"

#include "services/AsyncLatch.h"
#include "services/NetworkTransportError.h"

#include <exception>
#include <optional>

namespace kestrevale {

struct DraftWriteQueue::Outcome {
    AsyncLatch done;
    std::exception_ptr error;

    // Holds the outcome alive until its waiter has resumed.
    static QCoro::Task<> wait(std::shared_ptr<Outcome> outcome) {
        co_await outcome->done.wait();
        if (outcome->error)
            std::rethrow_exception(outcome->error);
    }
};

struct DraftWriteQueue::Lane {
    struct Job {
        Write write;
        std::shared_ptr<Outcome> outcome;
    };

    bool draining = false;
    bool closed = false;
    std::shared_ptr<Outcome> inFlight;
    std::optional<Job> waiting;
};

DraftWriteQueue::DraftWriteQueue() : lanes_(std::make_shared<Lanes>()) {}

DraftWriteQueue::~DraftWriteQueue() {
    // The writes refer to the client that owns this queue and is going away too.
    // Failing a waiter resumes it here and now; iterate over a copy in case it queues again.
    const QList<std::shared_ptr<Lane>> lanes = lanes_->values();
    for (const std::shared_ptr<Lane> &lane : lanes) {
        lane->closed = true;
        if (!lane->waiting)
            continue;
        const std::shared_ptr<Outcome> dropped = lane->waiting->outcome;
        lane->waiting.reset();
        dropped->error = std::make_exception_ptr(NetworkTransportError(
            QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled")));
        dropped->done.open();
    }
}

QCoro::Task<> DraftWriteQueue::enqueue(QString draftID, Write write) {
    std::shared_ptr<Lane> &slot = (*lanes_)[draftID];
    if (!slot)
        slot = std::make_shared<Lane>();
    const std::shared_ptr<Lane> lane = slot;

    std::shared_ptr<Outcome> outcome;
    if (lane->waiting) {
        lane->waiting->write = std::move(write);
        outcome = lane->waiting->outcome;
    } else {
        outcome = std::make_shared<Outcome>();
        lane->waiting = Lane::Job{std::move(write), outcome};
    }
    if (!lane->draining) {
        lane->draining = true;
        // Runs on by itself; it sends the write right away when nothing is in flight.
        drain(lanes_, draftID, lane);
    }
    co_await Outcome::wait(outcome);
}

QCoro::Task<> DraftWriteQueue::settled(QString draftID) {
    const std::shared_ptr<Lane> lane = lanes_->value(draftID);
    if (!lane)
        co_return;
    const std::shared_ptr<Outcome> last = lane->waiting ? lane->waiting->outcome : lane->inFlight;
    if (!last)
        co_return;
    co_await Outcome::wait(last);
}

bool DraftWriteQueue::isIdle(const QString &draftID) const {
    return !lanes_->contains(draftID);
}

QCoro::Task<> DraftWriteQueue::drain(std::shared_ptr<Lanes> lanes, QString draftID,
                                     std::shared_ptr<Lane> lane) {
    while (!lane->closed && lane->waiting) {
        Lane::Job job = std::move(*lane->waiting);
        lane->waiting.reset();
        lane->inFlight = job.outcome;
        try {
            co_await job.write();
        } catch (...) {
            job.outcome->error = std::current_exception();
        }
        lane->inFlight.reset();
        // Waiters resume inside open() and may queue the next write of this draft; the loop
        // picks it up.
        job.outcome->done.open();
    }
    lane->draining = false;
    if (lanes->value(draftID) == lane)
        lanes->remove(draftID);
}

} // namespace kestrevale
