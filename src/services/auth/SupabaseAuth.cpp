#include "services/auth/SupabaseAuth.h"

#include "services/AsyncLatch.h"
#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"
#include "services/ReplyInFlight.h"
#include "services/auth/SupabaseAuthError.h"

#include <QCoroSignal>
#include <QNetworkReply>
#include <QTimer>

#include <cmath>

namespace kestrevale {

// One renewal in flight, shared by everyone who needs it.
class SupabaseAuth::PendingRefresh {
public:
    AsyncLatch done;
    std::optional<SupabaseSession> session;
    std::exception_ptr error;
};

SupabaseAuth::SupabaseAuth(SupabaseAuthSettings settings, SecretStore &store,
                           QNetworkAccessManager &network, QObject *parent)
    : QObject(parent), settings_(std::move(settings)), store_(&store), network_(&network),
      clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    qRegisterMetaType<AuthChangeEvent>();
    if (settings_.autoRefreshToken) {
        autoRefreshTimer_ = new QTimer(this);
        autoRefreshTimer_->setInterval(autoRefreshTickDuration);
        connect(autoRefreshTimer_, &QTimer::timeout, this, [this] { autoRefreshTick(); });
        autoRefreshTimer_->start();
    }
}

SupabaseAuth::~SupabaseAuth() {
    // Everything still waiting resumes now and finds the object gone.
    alive_.reset();
    for (const QPointer<QNetworkReply> &reply : std::exchange(replies_, {})) {
        if (reply)
            stopRequest(*reply);
    }
    if (inFlightRefresh_) {
        inFlightRefresh_->error = std::make_exception_ptr(NetworkTransportError::cancelled());
        inFlightRefresh_->done.open();
    }
    for (const auto &waiter : std::exchange(persistWaiters_, {}))
        waiter.second->open();
}

void SupabaseAuth::ensureAlive(const Lifetime &lifetime) {
    if (lifetime.expired())
        throw NetworkTransportError::cancelled();
}

QString SupabaseAuth::codeVerifierKey() const {
    return settings_.storageKey + QStringLiteral("-code-verifier");
}

QUrl SupabaseAuth::endpoint(const QString &path) const {
    QUrl url = settings_.supabaseURL;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + QStringLiteral("/auth/v1/") + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

void SupabaseAuth::setClock(Clock clock) {
    clock_ = std::move(clock);
}

QDateTime SupabaseAuth::now() const {
    return clock_();
}

bool SupabaseAuth::isExpired(const SupabaseSession &session) const {
    if (!session.expiresAt)
        return true;
    return *session.expiresAt - now().toSecsSinceEpoch() < expiryMargin.count();
}

QCoro::Task<std::optional<SupabaseSession>> SupabaseAuth::storedSession() {
    // QCoro 0.8 moves from any non-const lvalue handed to co_return, so members and shared
    // results are returned as explicit copies.
    if (loaded_)
        co_return std::optional<SupabaseSession>(session_);

    const Lifetime alive = lifetime();
    std::optional<QByteArray> stored = co_await store_->read(settings_.storageKey);
    ensureAlive(alive);
    // Someone else loaded or replaced the session meanwhile; theirs is newer than what we read.
    if (loaded_)
        co_return std::optional<SupabaseSession>(session_);

    std::optional<SupabaseSession> session;
    bool unreadable = false;
    if (stored) {
        try {
            session = decodeJson<SupabaseSession>(*stored);
        } catch (const JsonDecodingError &) {
            unreadable = true;
        }
    }
    session_ = session;
    loaded_ = true;
    if (unreadable)
        co_await persist(std::nullopt);
    co_return session;
}

QCoro::Task<std::optional<SupabaseSession>> SupabaseAuth::session() {
    const Lifetime alive = lifetime();
    std::optional<SupabaseSession> current = co_await storedSession();
    ensureAlive(alive);
    if (!current || !isExpired(*current))
        co_return current;
    co_return co_await renew(*current);
}

QCoro::Task<SupabaseSession> SupabaseAuth::refreshSession() {
    const Lifetime alive = lifetime();
    std::optional<SupabaseSession> current = co_await storedSession();
    ensureAlive(alive);
    if (!current)
        throw DesktopError::noSession();
    std::optional<SupabaseSession> renewed = co_await renew(*current);
    if (!renewed)
        throw DesktopError::noSession();
    co_return *renewed;
}

QCoro::Task<std::optional<SupabaseSession>> SupabaseAuth::renew(SupabaseSession expired) {
    std::shared_ptr<PendingRefresh> pending = inFlightRefresh_;
    if (!pending) {
        pending = std::make_shared<PendingRefresh>();
        inFlightRefresh_ = pending;
        runRefresh(pending, expired.refreshToken, generation_);
    }
    co_await pending->done.wait();
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return std::optional<SupabaseSession>(pending->session);
}

QCoro::Task<> SupabaseAuth::runRefresh(std::shared_ptr<PendingRefresh> pending,
                                       QString refreshToken, quint64 generation) {
    const Lifetime alive = lifetime();
    std::exception_ptr failure;
    std::optional<SupabaseSession> renewed;
    bool sessionEnded = false;
    try {
        // (Built before the call: g++ 12 miscompiles braced lists inside co_await operands.)
        QJsonObject body;
        body.insert(QStringLiteral("refresh_token"), refreshToken);
        QList<std::pair<QString, QString>> query;
        query.append({QStringLiteral("grant_type"), QStringLiteral("refresh_token")});
        const HttpReply reply = co_await send(QByteArrayLiteral("POST"), QStringLiteral("token"),
                                              query, serializeJson(body), std::nullopt);
        ensureAlive(alive);
        requireSuccess(reply);
        renewed = decodeSession(reply.body);
    } catch (const SupabaseAuthError &error) {
        failure = std::current_exception();
        sessionEnded = error.endsSession();
    } catch (...) {
        failure = std::current_exception();
    }

    if (alive.expired()) {
        pending->error = std::make_exception_ptr(NetworkTransportError::cancelled());
        pending->done.open();
        co_return;
    }
    if (inFlightRefresh_ == pending)
        inFlightRefresh_.reset();

    // The session changed while the renewal was on its way (signed out, or signed in anew):
    // that change stands, and the renewal's result is dropped.
    const bool stale = generation != generation_;
    if (stale) {
        pending->session = session_;
        pending->done.open();
        co_return;
    }
    if (failure) {
        if (sessionEnded)
            co_await setSession(std::nullopt, AuthChangeEvent::signedOut);
        pending->error = failure;
        pending->done.open();
        co_return;
    }
    pending->session = renewed;
    // Waiters are released once the renewed session is in memory; the store catches up.
    auto stored = setSession(renewed, AuthChangeEvent::tokenRefreshed);
    pending->done.open();
    co_await std::move(stored);
}

QCoro::Task<> SupabaseAuth::setSession(std::optional<SupabaseSession> session,
                                       AuthChangeEvent event) {
    session_ = session;
    loaded_ = true;
    ++generation_;
    auto stored = persist(session);
    emit sessionChanged(event, session);
    co_await std::move(stored);
}

QCoro::Task<> SupabaseAuth::persist(std::optional<SupabaseSession> session) {
    persistTarget_ = std::move(session);
    const quint64 ticket = ++persistRequested_;
    // Waiters hold their own latch: it outlives this object, which opens it when going away.
    const auto written = std::make_shared<AsyncLatch>();
    persistWaiters_.append({ticket, written});
    if (!persisting_)
        runPersistence();
    co_await written->wait();
}

QCoro::Task<> SupabaseAuth::runPersistence() {
    // Writes go out one at a time and only the newest value is written, so the store can never
    // end up holding an older session than memory (say, one from before a sign-out).
    persisting_ = true;
    const Lifetime alive = lifetime();
    while (persistDone_ < persistRequested_) {
        const quint64 ticket = persistRequested_;
        const std::optional<SupabaseSession> target = persistTarget_;
        try {
            if (target)
                co_await store_->write(settings_.storageKey, encodeJsonBytes(*target));
            else
                co_await store_->remove(settings_.storageKey);
        } catch (const std::exception &) {
            // The session stays in memory for this run; the store reports its own trouble.
        }
        if (alive.expired())
            co_return;
        persistDone_ = ticket;
        for (qsizetype index = persistWaiters_.size() - 1; index >= 0; --index) {
            if (persistWaiters_.at(index).first <= persistDone_)
                persistWaiters_.takeAt(index).second->open();
        }
    }
    persisting_ = false;
}

QCoro::Task<> SupabaseAuth::autoRefreshTick() {
    const Lifetime alive = lifetime();
    try {
        std::optional<SupabaseSession> current = co_await storedSession();
        ensureAlive(alive);
        if (!current || !current->expiresAt)
            co_return;
        const qint64 left = *current->expiresAt - now().toSecsSinceEpoch();
        if (left / autoRefreshTickDuration.count() <= autoRefreshTickThreshold)
            co_await renew(*current);
    } catch (const std::exception &) {
        // The next tick or the next caller tries again.
    }
}

} // namespace kestrevale
