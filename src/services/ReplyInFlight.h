#pragma once

#include <QMetaObject>
#include <QPointer>

#include <coroutine>
#include <utility>

class QNetworkReply;

namespace kestrevale {

// Stops a request for good: the reply is aborted, and so finishes at once, and a request Qt had
// not started yet never goes out. Qt 6.4 starts a request with a body from the event loop, even
// one aborted meanwhile: the write would reach the server after all, and its reply would finish a
// second time. Every place that gives up on a request stops it here.
void stopRequest(QNetworkReply &reply);

// Waits until a reply has finished, or has gone unfinished (its network manager deleted it along
// with itself). The waiting coroutine is resumed once, from inside the reply's signal; the
// connections belong to the wait and end with it, so a reply that signals again later, or a wait
// dropped with its frame, never reaches a coroutine that has moved on or is gone.
class ReplyFinished {
public:
    explicit ReplyFinished(QNetworkReply *reply);
    ~ReplyFinished();
    // Only before it waits: the connections hold the wait's address.
    ReplyFinished(ReplyFinished &&other) noexcept : reply_(std::move(other.reply_)) {}
    ReplyFinished(const ReplyFinished &) = delete;
    ReplyFinished &operator=(const ReplyFinished &) = delete;
    ReplyFinished &operator=(ReplyFinished &&) = delete;

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiter);
    // The finished reply; null when it went unfinished.
    QNetworkReply *await_resume() const noexcept;

private:
    void resume();
    void disconnect();

    QPointer<QNetworkReply> reply_;
    std::coroutine_handle<> waiter_;
    QMetaObject::Connection finished_;
    QMetaObject::Connection destroyed_;
};

// The one owner of a request in flight: the coroutine that sent it holds it, and what it waits
// for ends with it. Dropped before its reply finished, the request is stopped; the reply is
// deleted from the event loop, since its owner may be dropped inside one of its signals. When the
// network manager goes first and deletes the reply, the owner's wait ends and get() is null.
class ReplyInFlight {
public:
    ReplyInFlight() = default;
    explicit ReplyInFlight(QNetworkReply *reply) : reply_(reply) {}
    ~ReplyInFlight() { release(); }
    ReplyInFlight(const ReplyInFlight &) = delete;
    ReplyInFlight &operator=(const ReplyInFlight &) = delete;

    QNetworkReply *get() const { return reply_.data(); }
    // The previous request, if any, is let go as the destructor lets it go.
    void reset(QNetworkReply *reply);
    // co_await: the finished reply, or null when it went unfinished.
    ReplyFinished finished() const { return ReplyFinished(reply_.data()); }

private:
    void release();

    QPointer<QNetworkReply> reply_;
};

} // namespace kestrevale
