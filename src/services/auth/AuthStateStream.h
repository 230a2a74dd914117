#pragma once

#include "services/auth/SupabaseAuth.h"

#include <QObject>
#include <QPointer>
#include <QQueue>

namespace kestrevale {

class AsyncLatch;

struct AuthStateChange {
    AuthChangeEvent event;
    // None after a sign-out, or when no session is stored.
    std::optional<SupabaseSession> session;

    bool operator==(const AuthStateChange &) const = default;
};

// The session as it changes, for one consumer: first the session as it stands when the stream is
// made (renewed when expired; none when there is none or its renewal fails), then one value per
// change, renewals included, in order and without dropping equal values. The buffer is
// unbounded. Destroying the stream ends the subscription; the stream ends by itself when the
// auth client goes away.
class AuthStateStream final : public QObject {
    Q_OBJECT

public:
    // A stream that has already ended (no backend configured).
    AuthStateStream();
    explicit AuthStateStream(SupabaseAuth &auth);
    // A consumer still waiting in next() gets none.
    ~AuthStateStream() override;

    // The next value, waiting for it when none is buffered; none once the stream has ended.
    QCoro::Task<std::optional<AuthStateChange>> next();
    bool hasEnded() const { return ended_ && buffer_.isEmpty(); }

private:
    QCoro::Task<> deliverInitialSession(QPointer<SupabaseAuth> auth);
    void push(AuthStateChange change);
    void wake();

    QQueue<AuthStateChange> buffer_;
    // Changes that arrive before the initial value is known wait here, behind it.
    QQueue<AuthStateChange> early_;
    bool initialDelivered_ = false;
    bool ended_ = false;
    // The consumer waiting in next(), if any; it holds the latch too, so waking it works even
    // while this stream is being destroyed.
    std::shared_ptr<AsyncLatch> waiter_;
};

} // namespace kestrevale
