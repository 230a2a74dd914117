/*
 * Keeps one WebSocket that all realtime channels share, and drives each channel through joining,
 * losing the connection and joining again. subscribe() and rejoin() both loop over joinOnce(),
 * which gets a token, opens the socket if needed, registers a pending reply under a fresh ref and
 * sends phx_join. The answer comes back through handleFrame() and handleReply(), which fill the
 * queue that joinOnce() awaits. Each channel's joinGeneration_ counter is raised by every new
 * join, removal or teardown, so a coroutine resuming after an await can tell it has been overtaken
 * and stop. Losing the socket marks joined channels errored and schedules a reconnect;
 * onConnected() rejoins them, except after a 4000–4999 close.
 */
#include "services/realtime/RealtimeClient.h"

#include "services/ProtectedTransport.h"
#include "services/realtime/RealtimeError.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QWebSocket>

#include <algorithm>
#include <exception>
#include <utility>

namespace kestrevale {

namespace {

using State = RealtimeChannel::State;

// A peer that sends more than this in one message is not the realtime service; the socket
// closes instead of buffering it.
constexpr quint64 maxSocketMessageBytes = 16u << 20;

// Used for both reconnect and join-retry delays. With first 7000, cap 30000: doublings 0 gives
// 7000, 2 gives 28000, 3 gives 56000 capped to 30000. The loop stops once the cap is reached, so
// large counts never overflow.
std::chrono::milliseconds doubled(std::chrono::milliseconds first, int doublings,
                                  std::chrono::milliseconds cap) {
    auto delay = first;
    for (int step = 0; step < doublings && delay < cap; ++step)
        delay *= 2;
    return std::min(delay, cap);
}

RealtimeError channelRemovedError() {
    return RealtimeError(RealtimeError::Kind::channelRemoved,
                         QStringLiteral("The realtime channel was removed before it was joined."));
}

} // namespace

RealtimeClient::RealtimeClient(QUrl backendURL, QString publicKey, AccessTokenProvider accessToken,
                               RealtimeTimings timings, QObject *parent)
    : QObject(parent), backendURL_(std::move(backendURL)), publicKey_(std::move(publicKey)),
      accessToken_(std::move(accessToken)), timings_(timings) {
    heartbeatTimer_.setInterval(timings_.heartbeatInterval);
    connect(&heartbeatTimer_, &QTimer::timeout, this, &RealtimeClient::sendHeartbeat);
    reconnectTimer_.setSingleShot(true);
    // ensureConnection() opens nothing while this timer runs. When it fires, channels may have
    // gone idle or been removed, so the socket opens only if one still wants it.
    connect(&reconnectTimer_, &QTimer::timeout, this, [this] {
        if (!socket_ && wantsConnection())
            openSocket();
    });
}

RealtimeClient::~RealtimeClient() {
    // Waiting coroutines resume later, find the client gone and give up.
    for (const auto &channel : std::as_const(channels_)) {
        channel->state_ = State::removed;
        ++channel->joinGeneration_;
        channel->closeStreams();
    }
    // Closing a queue wakes its awaiting join with no value.
    for (const auto &pending : std::as_const(pendingReplies_))
        pending.queue->close();
    for (const auto &waiter : std::as_const(openWaiters_))
        waiter->close();
    // The socket is a child of this object and is deleted only later, in QObject's destructor;
    // cutting its signals keeps its disconnect from reaching handlers of a client already torn
    // down.
    if (socket_)
        socket_->disconnect(this);
}

// An https backend with path "/base/" becomes wss with path "/base/realtime/v1/websocket". Other
// schemes are kept as they are, and ensureSafeTransport() then rejects them.
QUrl RealtimeClient::endpointURL() const {
    QUrl url = backendURL_;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        url.setScheme(QStringLiteral("wss"));
    else if (scheme == QLatin1String("http"))
        url.setScheme(QStringLiteral("ws"));
    QString path = url.path();
    // Strips trailing slashes so the appended path never produces "//".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/realtime/v1/websocket"));
    // The key is percent-encoded so characters such as '&' or '=' cannot split the query.
    url.setQuery(QStringLiteral("apikey=%1&vsn=1.0.0")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(publicKey_))),
                 QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

void RealtimeClient::ensureSafeTransport() const {
    const QUrl url = endpointURL();
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
        throw RealtimeError(RealtimeError::Kind::invalidEndpoint,
                            QStringLiteral("The backend URL has no realtime address."));
    }
    // The join carries the user's access token: unencrypted, it may only stay on this machine.
    if (scheme == QLatin1String("ws")) {
        // The ws address is presented as http so the check used for plain requests decides it too.
        QUrl plain = url;
        plain.setScheme(QStringLiteral("http"));
        requireProtectedTransport(plain);
    }
}

std::shared_ptr<RealtimeChannel> RealtimeClient::channel(const QString &name,
                                                         RealtimeChannelConfig config) {
    const QString topic = QStringLiteral("realtime:") + name;
    // The old channel is told to leave, but not awaited; forget() then makes any subscribe() still
    // waiting on it throw channelRemovedError.
    if (const auto old = channelForTopic(topic)) {
        if (open_ && (old->state_ == State::joined || old->state_ == State::joining))
            sendLeave(*old);
        forget(old);
    }
    auto made =
        std::make_shared<RealtimeChannel>(RealtimeChannel::PrivateTag{}, topic, std::move(config));
    channels_.append(made);
    return made;
}

QCoro::Task<> RealtimeClient::subscribe(std::shared_ptr<RealtimeChannel> channel) {
    // A joining channel is not returned early: the new generation below takes over from the
    // earlier join.
    if (channel->state_ == State::removed)
        throw channelRemovedError();
    if (channel->state_ == State::joined)
        co_return;
    ensureSafeTransport();

    // The caller wants the channel now, whatever the service said to an earlier connection.
    turnedAwayReason_.reset();

    QPointer<RealtimeClient> self(this);
    // Raising the generation overtakes any rejoin() or earlier subscribe() for this channel; they
    // see the mismatch after their next await and return.
    const quint64 generation = ++channel->joinGeneration_;
    channel->state_ = State::joining;
    for (int attempt = 1;; ++attempt) {
        PushReply reply;
        std::exception_ptr failure;
        try {
            reply = co_await joinOnce(channel, generation, false);
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked after the await, before the result is used: the client or the channel may be
        // gone by now.
        if (!self || channel->state_ == State::removed)
            throw channelRemovedError();
        // Accepted, then lost with the connection and already taken over by a rejoin.
        if (channel->joinGeneration_ != generation)
            co_return;
        // joinOnce() throws only when the token provider fails; that fails the subscription
        // without a retry.
        if (failure) {
            channel->state_ = State::idle;
            std::rethrow_exception(failure);
        }
        switch (reply.status) {
        case PushReply::Status::ok:
            co_return;
        case PushReply::Status::error:
        case PushReply::Status::turnedAway:
            channel->state_ = State::idle;
            throw RealtimeError(RealtimeError::Kind::joinRefused,
                                reply.response.value(QLatin1String("reason")).toString());
        // Only these two are retried. With the defaults (5 attempts), the waits between them are
        // 1s, 2s, 4s and 8s, and the fifth failure throws timedOut.
        case PushReply::Status::timedOut:
        case PushReply::Status::connectionLost:
            break;
        }
        if (attempt >= timings_.maxJoinAttempts) {
            channel->state_ = State::idle;
            throw RealtimeError(RealtimeError::Kind::timedOut,
                                QStringLiteral("The realtime channel could not be joined."));
        }
        // The channel may be removed, or taken over by a rejoin, during the sleep.
        co_await QCoro::sleepFor(joinRetryDelay(attempt));
        if (!self || channel->state_ == State::removed)
            throw channelRemovedError();
        if (channel->joinGeneration_ != generation)
            co_return;
    }
}

// Has no attempt limit. Only acceptance, being turned away, or being overtaken ends it. A
// firstDelay of zero joins at once, as onConnected() does.
QCoro::Task<> RealtimeClient::rejoin(std::shared_ptr<RealtimeChannel> channel,
                                     std::chrono::milliseconds firstDelay) {
    QPointer<RealtimeClient> self(this);
    const quint64 generation = ++channel->joinGeneration_;
    channel->state_ = State::joining;
    // The check runs after every await. The lambda captures by reference, which works because the
    // locals it uses live in the coroutine frame.
    const auto stillOurs = [&] {
        return self && channel->state_ != State::removed && channel->joinGeneration_ == generation;
    };
    auto delay = firstDelay;
    // The channel was wanted and stays wanted until it is removed, so this keeps trying.
    for (int attempt = 1;; ++attempt) {
        if (delay.count() > 0) {
            co_await QCoro::sleepFor(delay);
            if (!stillOurs())
                co_return;
        }
        PushReply reply;
        try {
            reply = co_await joinOnce(channel, generation, true);
        } catch (...) {
            // No token now (its renewal failed); the next attempt asks again.
            reply.status = PushReply::Status::timedOut;
        }
        if (!stillOurs() || reply.status == PushReply::Status::ok)
            co_return;
        // The client was turned away: the channel goes idle and waits for a new subscribe().
        if (reply.status == PushReply::Status::turnedAway) {
            channel->state_ = State::idle;
            co_return;
        }
        // Attempt n waits joinRetryDelay(n): 1s, 2s, 4s and so on, capped at 30s with the
        // defaults.
        delay = joinRetryDelay(attempt);
    }
}

QCoro::Task<RealtimeClient::PushReply>
RealtimeClient::joinOnce(std::shared_ptr<RealtimeChannel> channel, quint64 generation,
                         bool joinsAgain) {
    QPointer<RealtimeClient> self(this);
    const auto stillOurs = [&] {
        return self && channel->state_ != State::removed && channel->joinGeneration_ == generation;
    };

    // The token is fetched before the socket is opened. A provider that throws propagates to the
    // caller.
    std::optional<QString> token;
    if (accessToken_) {
        token = co_await accessToken_();
        if (!stillOurs())
            co_return PushReply{};
    }
    // Only rejoin() can get here, because subscribe() clears the reason first. It answers at once
    // without touching the network.
    if (!open_ && turnedAwayReason_) {
        co_return PushReply{PushReply::Status::turnedAway,
                            {{QStringLiteral("reason"), *turnedAwayReason_}}};
    }
    if (!open_) {
        ensureConnection();
        const bool opened = co_await waitForOpen();
        if (!stillOurs())
            co_return PushReply{};
        // Answered as a time-out, so it can be retried.
        if (!opened)
            co_return PushReply{PushReply::Status::timedOut, {}};
    }

    QJsonObject payload{{QStringLiteral("config"), toJoinConfig(channel->config_)}};
    if (token) {
        payload.insert(QStringLiteral("access_token"), *token);
        // Recorded so that setAccessToken() skips the same token later.
        lastAccessToken_ = *token;
    }
    const QString ref = makeRef();
    // Set before sending: handleReply() accepts only a reply whose ref matches it, and phx_error
    // or phx_close frames are matched against it.
    channel->joinRef_ = ref;
    // Registered before sending, so a fast reply finds its entry.
    const auto replies = expectReply(ref, channel->topic_, channel, joinsAgain);
    send(channel->topic_, QStringLiteral("phx_join"), payload, ref, ref);
    const std::optional<PushReply> reply = co_await replies->next();
    // A queue closed by the destructor yields no value; that becomes the default status,
    // connectionLost.
    co_return reply.value_or(PushReply{});
}

// onConnected() answers every waiter with true. Otherwise the timer answers false after the
// time-out. A socket failure leaves waiters queued, so they still wait for a reconnect within that
// time.
QCoro::Task<bool> RealtimeClient::waitForOpen() {
    auto waiter = AsyncQueue<bool>::create();
    openWaiters_.append(waiter);
    QTimer::singleShot(timings_.timeout, this, [this, waiter] {
        // If onConnected() already answered, this false lands in a queue nobody reads again.
        openWaiters_.removeOne(waiter);
        waiter->push(false);
    });
    const std::optional<bool> opened = co_await waiter->next();
    co_return opened.value_or(false);
}

QCoro::Task<> RealtimeClient::removeChannel(std::shared_ptr<RealtimeChannel> channel) {
    if (!channel || channel->state_ == State::removed)
        co_return;
    std::shared_ptr<ReplyQueue> leaveReply;
    // The reply is registered before forget() so that the leave can still be awaited. It is
    // answered by the server or by the time-out.
    if (open_ && (channel->state_ == State::joined || channel->state_ == State::joining)) {
        const QString ref = makeRef();
        leaveReply = expectReply(ref, channel->topic_);
        send(channel->topic_, QStringLiteral("phx_leave"), {}, ref, channel->joinRef_);
    }
    // Forgotten before the answer: nothing that arrives for it from now on is delivered.
    forget(channel);
    if (leaveReply) {
        QPointer<RealtimeClient> self(this);
        co_await leaveReply->next();
        if (!self)
            co_return;
    }
    // Runs after the leave is answered, so closing the socket does not cut it off.
    closeIfUnused();
}

void RealtimeClient::setAccessToken(const QString &token) {
    if (lastAccessToken_ == token)
        return;
    lastAccessToken_ = token;
    // While closed, the token is only recorded.
    if (!open_)
        return;
    for (const auto &channel : std::as_const(channels_)) {
        // Only joined channels are told. The push registers no pending reply, so its answer is
        // dropped.
        if (channel->state_ == State::joined) {
            send(channel->topic_, QStringLiteral("access_token"),
                 QJsonObject{{QStringLiteral("access_token"), token}}, makeRef(),
                 channel->joinRef_);
        }
    }
}

void RealtimeClient::closeConnection() {
    // Emptied first so that closeIfUnused() sees no channels and closes the socket. The state is
    // checked before it is changed, so leaves still go out.
    const auto channels = std::exchange(channels_, {});
    for (const auto &channel : channels) {
        if (open_ && (channel->state_ == State::joined || channel->state_ == State::joining))
            sendLeave(*channel);
        channel->state_ = State::removed;
        ++channel->joinGeneration_;
        channel->closeStreams();
    }
    closeIfUnused();
}

// Raising the generation makes stillOurs() false in any join under way for this channel.
void RealtimeClient::forget(const std::shared_ptr<RealtimeChannel> &channel) {
    channel->state_ = State::removed;
    ++channel->joinGeneration_;
    channel->closeStreams();
    channels_.removeOne(channel);
}

// A leave whose answer nobody awaits.
void RealtimeClient::sendLeave(const RealtimeChannel &channel) {
    send(channel.topic_, QStringLiteral("phx_leave"), {}, makeRef(), channel.joinRef_);
}

// Errored channels count, so a lost connection is reopened for them. Idle and removed channels do
// not.
bool RealtimeClient::wantsConnection() const {
    return std::any_of(channels_.cbegin(), channels_.cend(), [](const auto &channel) {
        return channel->state_ == State::joining || channel->state_ == State::joined ||
               channel->state_ == State::errored;
    });
}

void RealtimeClient::closeIfUnused() {
    if (!channels_.isEmpty())
        return;
    reconnectTimer_.stop();
    reconnectAttempts_ = 0;
    heartbeatTimer_.stop();
    pendingHeartbeatRef_.reset();
    // Wakes any join still waiting, instead of leaving it to its time-out.
    failPendingReplies(PushReply::Status::connectionLost);
    open_ = false;
    if (QWebSocket *socket = std::exchange(socket_, nullptr)) {
        socket->disconnect(this);
        // Let the close handshake finish, but never wait on a silent peer for long.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // The timer's context is the socket, so it dies with the socket if the handshake finishes
        // first.
        QTimer::singleShot(timings_.timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->close();
    }
}

void RealtimeClient::ensureConnection() {
    // While a reconnect delay runs, no socket opens early. A join waiting in waitForOpen() may
    // then time out and retry.
    if (!socket_ && !reconnectTimer_.isActive())
        openSocket();
}

void RealtimeClient::openSocket() {
    // Parented to the client. Every handler compares against socket_, so signals from a socket
    // already replaced or dropped are ignored.
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_ = socket;
    socket->setMaxAllowedIncomingMessageSize(maxSocketMessageBytes);
    connect(socket, &QWebSocket::connected, this, [this, socket] { onConnected(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { onSocketLost(socket); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket] { onSocketLost(socket); });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (socket == socket_)
            handleFrame(text);
    });
    // A peer that accepts the TCP connection but never completes the handshake.
    QTimer::singleShot(timings_.timeout, socket, [this, socket] {
        if (socket == socket_ && !open_)
            onSocketLost(socket);
    });
    socket->open(endpointURL());
}

void RealtimeClient::onConnected(QWebSocket *socket) {
    if (socket != socket_)
        return;
    open_ = true;
    reconnectAttempts_ = 0;
    pendingHeartbeatRef_.reset();
    heartbeatTimer_.start();
    // The list is swapped out before answering, so each waiter is answered once.
    for (const auto &waiter : std::exchange(openWaiters_, {}))
        waiter->push(true);
    // Only errored channels are rejoined here. Joining channels are still in their own joinOnce()
    // or retry loop.
    for (const auto &channel : std::as_const(channels_)) {
        if (channel->state_ == State::errored)
            rejoin(channel, std::chrono::milliseconds::zero());
    }
}

void RealtimeClient::onSocketLost(QWebSocket *socket) {
    if (!socket || socket != socket_)
        return;
    // Codes 4000-4999 are the service refusing this client (say, its project is paused or its
    // key was revoked); knocking again every few seconds would not change its mind.
    const int closeCode = socket->closeCode();
    if (closeCode >= 4000 && closeCode <= 4999) {
        const QString reason = socket->closeReason();
        dropSocket();
        stopAfterBeingTurnedAway(reason);
        return;
    }
    dropSocket();
    // Joins awaiting a reply get connectionLost, which subscribe() and rejoin() both retry.
    failPendingReplies(PushReply::Status::connectionLost);
    for (const auto &channel : std::as_const(channels_)) {
        // Errored keeps wantsConnection() true and marks the channel for onConnected() to rejoin.
        if (channel->state_ == State::joined)
            channel->state_ = State::errored;
    }
    if (wantsConnection())
        scheduleReconnect();
}

// Callers must have checked that socket_ is set. Signals are cut before abort(), so the abort does
// not re-enter onSocketLost(). abort() drops the socket at once instead of waiting for a close
// handshake.
void RealtimeClient::dropSocket() {
    heartbeatTimer_.stop();
    open_ = false;
    pendingHeartbeatRef_.reset();
    QWebSocket *socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Schedules no reconnect and leaves socket_ null, so the reconnect timer would open nothing
// either.
void RealtimeClient::stopAfterBeingTurnedAway(const QString &reason) {
    const QString text =
        reason.isEmpty() ? QStringLiteral("The realtime service closed the connection.") : reason;
    turnedAwayReason_ = text;
    reconnectTimer_.stop();
    reconnectAttempts_ = 0;
    for (const auto &channel : std::as_const(channels_)) {
        // Joining channels keep their state; the failed replies below end their joins.
        if (channel->state_ == State::joined || channel->state_ == State::errored)
            channel->state_ = State::idle;
    }
    // Joins under way hear of it and give up.
    failPendingReplies(PushReply::Status::turnedAway, {{QStringLiteral("reason"), text}});
}

void RealtimeClient::scheduleReconnect() {
    // With the defaults, the delays run 7s, 14s, 28s, then 30s each time; onConnected() resets the
    // count.
    reconnectTimer_.start(
        doubled(timings_.reconnectDelay, reconnectAttempts_, timings_.maxReconnectDelay));
    ++reconnectAttempts_;
}

void RealtimeClient::failPendingReplies(PushReply::Status status, const QJsonObject &response) {
    // The table is emptied before any queue is answered. A reply registered while the others are
    // being answered stays pending.
    const auto pending = std::exchange(pendingReplies_, {});
    for (const auto &entry : pending)
        entry.queue->push(PushReply{status, response});
}

std::shared_ptr<RealtimeClient::ReplyQueue>
RealtimeClient::expectReply(const QString &ref, const QString &topic,
                            std::weak_ptr<RealtimeChannel> joining, bool joinsAgain) {
    auto queue = ReplyQueue::create();
    pendingReplies_.insert(ref, PendingReply{topic, queue, std::move(joining), joinsAgain});
    // If the reply came first, or was failed, the ref is gone and the timer does nothing. Refs are
    // never reused, so a stale timer cannot hit a newer entry.
    QTimer::singleShot(timings_.timeout, this, [this, ref] {
        const auto found = pendingReplies_.find(ref);
        if (found == pendingReplies_.end())
            return;
        const auto waiting = found->queue;
        pendingReplies_.erase(found);
        waiting->push(PushReply{PushReply::Status::timedOut, {}});
    });
    return queue;
}

void RealtimeClient::sendHeartbeat() {
    if (!open_)
        return;
    // With a 25s interval, a reply missing by the next tick counts as a lost connection; socket_
    // is set whenever open_ is.
    if (pendingHeartbeatRef_) {
        // The previous beat is still unanswered: the connection is dead even if TCP disagrees.
        onSocketLost(socket_);
        return;
    }
    const QString ref = makeRef();
    pendingHeartbeatRef_ = ref;
    send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, ref);
}

void RealtimeClient::send(const QString &topic, const QString &event, const QJsonObject &payload,
                          const QString &ref, const QString &joinRef) {
    // Frames sent while closed are dropped silently, with no error to the caller.
    if (!socket_ || !open_)
        return;
    const QJsonObject frame{
        {QStringLiteral("topic"), topic},
        {QStringLiteral("event"), event},
        {QStringLiteral("payload"), payload},
        {QStringLiteral("ref"), ref},
        {QStringLiteral("join_ref"), joinRef.isEmpty() ? QJsonValue() : QJsonValue(joinRef)},
    };
    socket_->sendTextMessage(
        QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

QString RealtimeClient::makeRef() {
    // Gives "1", "2" and so on. One counter serves heartbeats, joins, leaves and token pushes, so
    // refs stay unique across the connection.
    return QString::number(++lastRef_);
}

std::chrono::milliseconds RealtimeClient::joinRetryDelay(int failedAttempts) const {
    // One failed attempt waits the first delay, 1s with the defaults; three wait 4s. The max()
    // keeps zero or fewer failed attempts at the first delay.
    return doubled(timings_.joinRetryDelay, std::max(failedAttempts - 1, 0),
                   timings_.maxJoinRetryDelay);
}

} // namespace kestrevale
