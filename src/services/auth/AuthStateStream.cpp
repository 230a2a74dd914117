/*
 * Turns the auth client's sessionChanged signal into a queue that next() reads one value at a
 * time. The constructor subscribes before asking for the initial session. Changes that arrive
 * during that wait are held in early_ and moved behind the initial value once it is known. waiter_
 * holds the latch that resumes the waiting consumer.
 */
#include "services/auth/AuthStateStream.h"

#include "services/AsyncLatch.h"

namespace kestrevale {

AuthStateStream::AuthStateStream() : ended_(true) {}

AuthStateStream::AuthStateStream(SupabaseAuth &auth) {
    connect(&auth, &SupabaseAuth::sessionChanged, this,
            [this](AuthChangeEvent event, const std::optional<SupabaseSession> &session) {
                push(AuthStateChange{event, session});
            });
    // Values already buffered are still handed out; hasEnded() is true only once they are drained.
    connect(&auth, &QObject::destroyed, this, [this] {
        ended_ = true;
        wake();
    });
    deliverInitialSession(QPointer<SupabaseAuth>(&auth));
}

AuthStateStream::~AuthStateStream() {
    ended_ = true;
    // With the buffer cleared, a waiting next() returns none once woken.
    buffer_.clear();
    early_.clear();
    wake();
}

QCoro::Task<> AuthStateStream::deliverInitialSession(QPointer<SupabaseAuth> auth) {
    QPointer<AuthStateStream> self = this;
    std::optional<SupabaseSession> session;
    try {
        session = co_await auth->session();
    } catch (const std::exception &) {
        // A session that cannot be renewed is no session to start from.
    }
    if (!self)
        co_return;
    // Until now every change went to early_, so the buffer is empty and the initial value goes
    // first.
    buffer_.prepend(AuthStateChange{AuthChangeEvent::initialSession, session});
    initialDelivered_ = true;
    while (!early_.isEmpty())
        buffer_.enqueue(early_.dequeue());
    wake();
}

void AuthStateStream::push(AuthStateChange change) {
    if (!initialDelivered_) {
        early_.enqueue(std::move(change));
        return;
    }
    buffer_.enqueue(std::move(change));
    wake();
}

void AuthStateStream::wake() {
    // The latch is taken out before it is opened, so a second wake does nothing and the resumed
    // consumer can register a fresh latch.
    if (const std::shared_ptr<AsyncLatch> waiter = std::exchange(waiter_, nullptr))
        waiter->open();
}

QCoro::Task<std::optional<AuthStateChange>> AuthStateStream::next() {
    QPointer<AuthStateStream> self = this;
    while (self && buffer_.isEmpty() && !ended_) {
        const auto latch = std::make_shared<AsyncLatch>();
        waiter_ = latch;
        co_await latch->wait();
    }
    if (!self || buffer_.isEmpty())
        co_return std::nullopt;
    co_return buffer_.dequeue();
}

} // namespace kestrevale
