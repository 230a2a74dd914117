/*
 * Serialises named operations on each thread: join() puts a place at the back of that thread's
 * line, and the front place's latch is open so its holder may go at once. A holder awaits turn(),
 * which answers true only if its place is at the front once its latch opens. Destroying a Place
 * removes it from the line and wakes the next one when it was the front. Places hold the shared
 * state weakly, so they may outlive ThreadActionLines; then turn() answers false and leaving does
 * nothing. dropWaiting() and destruction wake the waiters whose places they drop, and those
 * waiters' turn() answers false.
 */
#include "app_model/ThreadActionLine.h"

#include "services/AsyncLatch.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrevale {

namespace {

// A waiter resumes from the event loop, never inside the call that let it go: that call may be
// the end of the previous operation, still in the middle of its own coroutine.
void wakeLater(const std::shared_ptr<AsyncLatch> &latch) {
    // The lambda holds its own reference to the latch, so the latch stays alive until it has been
    // opened.
    QMetaObject::invokeMethod(
        latch.get(), [latch] { latch->open(); }, Qt::QueuedConnection);
}

} // namespace

std::optional<ThreadActionLine::Operation> ThreadActionLine::inFlight() const {
    if (places_.empty())
        return std::nullopt;
    return places_.front().operation;
}

QList<ThreadActionLine::Operation> ThreadActionLine::waiting() const {
    QList<Operation> operations;
    // The front place is the one in flight; the rest are waiting.
    for (auto place = places_.begin() + (places_.empty() ? 0 : 1); place != places_.end(); ++place)
        operations.append(place->operation);
    return operations;
}

ThreadActionLines::Place::Place(std::weak_ptr<State> state, QString threadID, quint64 serial,
                                std::shared_ptr<AsyncLatch> turn)
    : state_(std::move(state)), threadID_(std::move(threadID)), serial_(serial),
      turn_(std::move(turn)) {}

// The moved-from Place gets an empty state pointer, so its destructor does not remove the place
// that now belongs to this one.
ThreadActionLines::Place::Place(Place &&other) noexcept
    : state_(std::exchange(other.state_, {})), threadID_(std::move(other.threadID_)),
      serial_(other.serial_), turn_(std::move(other.turn_)) {}

ThreadActionLines::Place::~Place() {
    // The lock fails once ThreadActionLines is destroyed, and then there is no line to leave.
    if (const std::shared_ptr<State> state = state_.lock())
        state->leave(threadID_, serial_);
}

QCoro::Task<bool> ThreadActionLines::Place::turn() const {
    // Copied: the answer is read after the wait, from what the lines hold then.
    const std::shared_ptr<AsyncLatch> latch = turn_;
    const std::weak_ptr<State> weakState = state_;
    const QString threadID = threadID_;
    const quint64 serial = serial_;
    co_await latch->wait();
    const std::shared_ptr<State> state = weakState.lock();
    if (!state)
        co_return false;
    const auto line = state->lines.constFind(threadID);
    // False for a place that dropWaiting() popped, or for one whose lines were destroyed.
    co_return line != state->lines.cend() && !line->places_.empty() &&
        line->places_.front().operation.serial == serial;
}

ThreadActionLines::ThreadActionLines() : state_(std::make_shared<State>()) {}

ThreadActionLines::~ThreadActionLines() {
    // The latches are gathered first because the places go away with the state.
    std::vector<std::shared_ptr<AsyncLatch>> latches;
    for (const ThreadActionLine &line : std::as_const(state_->lines)) {
        for (const ThreadActionLine::Place &place : line.places_)
            latches.push_back(place.turn);
    }
    // Gone before the waiters resume: each finds its place dropped and leaves nothing behind.
    state_.reset();
    for (const std::shared_ptr<AsyncLatch> &latch : latches)
        latch->open();
}

ThreadActionLines::Place ThreadActionLines::join(const QString &threadID, QString name) {
    // operator[] creates an empty line for a thread that has none.
    ThreadActionLine &line = state_->lines[threadID];
    const quint64 serial = ++state_->serials;
    auto turn = std::make_shared<AsyncLatch>();
    // Only the first joiner of an idle thread goes at once; any later one waits for leave() to
    // open its latch.
    if (line.places_.empty())
        turn->open();
    line.places_.push_back(
        {.operation = {.serial = serial, .name = std::move(name)}, .turn = turn});
    return Place(state_, threadID, serial, std::move(turn));
}

const ThreadActionLine *ThreadActionLines::line(const QString &threadID) const {
    const auto found = state_->lines.constFind(threadID);
    return found == state_->lines.cend() ? nullptr : &*found;
}

void ThreadActionLines::dropWaiting() {
    for (ThreadActionLine &line : state_->lines) {
        // The front place is in flight and is kept; each waiter that is dropped is woken so that
        // its turn() answers false.
        while (line.places_.size() > 1) {
            wakeLater(line.places_.back().turn);
            line.places_.pop_back();
        }
    }
}

void ThreadActionLines::State::leave(const QString &threadID, quint64 serial) {
    const auto found = lines.find(threadID);
    if (found == lines.end())
        return;
    std::deque<ThreadActionLine::Place> &places = found->places_;
    const auto place = std::find_if(places.begin(), places.end(), [serial](const auto &held) {
        return held.operation.serial == serial;
    });
    // A place already popped by dropWaiting() is no longer found, so its destructor changes
    // nothing.
    if (place == places.end())
        return;
    const bool wasFirst = place == places.begin();
    places.erase(place);
    if (places.empty()) {
        // A line that becomes empty is erased, so lines holds only threads that have work.
        lines.erase(found);
        return;
    }
    // Removing a waiting place wakes nobody, because the front place is still in flight.
    if (wasFirst)
        wakeLater(places.front().turn);
}

} // namespace kestrevale
