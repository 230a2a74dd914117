/*
 * Turns auth session changes into an ordered stream for a coroutine: the current session is
 * fetched first, changes arriving meanwhile wait in early_, and next() awaits the available
 * signal.
 */
#include "services/AuthStateStream.h"

#include <QCoroSignal>

namespace kestrevale {

// A default stream is ended at once, so next yields nothing.
AuthStateStream::AuthStateStream() : ended_(true) {}

AuthStateStream::AuthStateStream(SupabaseAuth &auth) {
    connect(&auth, &SupabaseAuth::sessionChanged, this,
            [this](AuthChangeEvent event, const std::optional<SupabaseSession> &session) {
                push(AuthStateChange{event, session});
            });
    connect(&auth, &QObject::destroyed, this, [this] {
        ended_ = true;
        emit available();
    });
    deliverInitialSession(QPointer<SupabaseAuth>(&auth));
}

AuthStateStream::~AuthStateStream() {
    ended_ = true;
    buffer_.clear();
    early_.clear();
    emit available();
}

QCoro::Task<> AuthStateStream::deliverInitialSession(QPointer<SupabaseAuth> auth) {
    QPointer<AuthStateStream> self = this;
    std::optional<SupabaseSession> session;
    try {
        session = co_await auth->session();
    } catch (const std::exception &) {
        // A session that cannot be renewed is no session to start from.
    }
    // The stream may be destroyed while the session is awaited; self tracks that.
    if (!self)
        co_return;
    // Early changes follow it, so the initial session comes before any change received meanwhile.
    buffer_.prepend(AuthStateChange{AuthChangeEvent::initialSession, session});
    initialDelivered_ = true;
    while (!early_.isEmpty())
        buffer_.enqueue(early_.dequeue());
    emit available();
}

void AuthStateStream::push(AuthStateChange change) {
    if (!initialDelivered_) {
        early_.enqueue(std::move(change));
        return;
    }
    buffer_.enqueue(std::move(change));
    emit available();
}

QCoro::Task<std::optional<AuthStateChange>> AuthStateStream::next() {
    QPointer<AuthStateStream> self = this;
    while (self && buffer_.isEmpty() && !ended_)
        co_await qCoro(this, &AuthStateStream::available);
    // An ended stream still hands out what is buffered; only an empty buffer or a destroyed stream
    // yields nothing.
    if (!self || buffer_.isEmpty())
        co_return std::nullopt;
    co_return buffer_.dequeue();
}

} // namespace kestrevale
