// The realtime client on whatever the network sends, along the whole path a frame takes. Each
// input is up to 16 text frames, one a line, that a server sends over a connection on which the
// user's two invalidation channels have just been joined; the client decodes each frame, routes it
// to a channel by its topic, and the invalidation subscription turns the channels' notices into
// handler calls. A frame the client accepts, written back as a Phoenix message, decodes to the
// same frame; nothing crashes or leaks; and a handler is called no more often than "invalidate"
// broadcasts were sent to its channel's topic.
#include "FuzzSupport.h"

#include "services/realtime/RealtimeClient.h"
#include "services/realtime/RealtimeFrame.h"
#include "services/realtime/RealtimeInvalidationSubscription.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using namespace kestrevale;
using namespace std::chrono_literals;

namespace {

const QString userID = QStringLiteral("u1");
const QString mailboxTopic = QStringLiteral("realtime:mailbox:u1");
const QString draftsTopic = QStringLiteral("realtime:drafts:u1");
constexpr qsizetype maxFrames = 16;

// Checks what decoding alone promises; true when the frame is an "invalidate" broadcast.
bool checkDecoding(const QString &text, const QString &topic) {
    const auto frame = RealtimeFrame::parse(text);
    if (!frame)
        return false;
    FUZZ_CHECK(text.size() <= RealtimeFrame::maxLength);
    FUZZ_CHECK(!frame->topic.isEmpty() && !frame->event.isEmpty());

    QJsonObject message{{QStringLiteral("topic"), frame->topic},
                        {QStringLiteral("event"), frame->event},
                        {QStringLiteral("payload"), frame->payload}};
    if (!frame->ref.isEmpty())
        message.insert(QStringLiteral("ref"), frame->ref);
    const QString written =
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    if (written.size() <= RealtimeFrame::maxLength)
        FUZZ_CHECK(RealtimeFrame::parse(written) == frame);
    return frame->topic == topic && frame->event == QLatin1String("broadcast") &&
           frame->payload.value(QLatin1String("event")) == QLatin1String("invalidate");
}

// Answers joins, leaves and heartbeats as the service does; the input's frames go out through
// the connection it accepted.
class FrameServer : public QObject {
public:
    FrameServer() : server_(QStringLiteral("fuzz"), QWebSocketServer::NonSecureMode) {
        FUZZ_CHECK(server_.listen(QHostAddress::LocalHost));
        connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                peer_ = socket;
                connect(socket, &QWebSocket::textMessageReceived, this,
                        [this, socket](const QString &text) { answer(socket, text); });
            }
        });
    }

    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
    }
    QWebSocket *peer() const { return peer_; }
    int joins(const QString &topic) const { return joins_.value(topic); }

private:
    void answer(QWebSocket *socket, const QString &text) {
        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString event = frame.value(QLatin1String("event")).toString();
        if (event != QLatin1String("phx_join") && event != QLatin1String("phx_leave") &&
            event != QLatin1String("heartbeat"))
            return;
        if (event == QLatin1String("phx_join"))
            ++joins_[frame.value(QLatin1String("topic")).toString()];
        const QJsonObject reply{{QStringLiteral("topic"), frame.value(QLatin1String("topic"))},
                                {QStringLiteral("event"), QStringLiteral("phx_reply")},
                                {QStringLiteral("ref"), frame.value(QLatin1String("ref"))},
                                {QStringLiteral("payload"),
                                 QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                             {QStringLiteral("response"), QJsonObject{}}}}};
        socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    }

    QWebSocketServer server_;
    QPointer<QWebSocket> peer_;
    QHash<QString, int> joins_;
};

bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 10s) {
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QCoro::Task<> nothing() {
    co_return;
}

// Joins go out with the socket's key alone.
QCoro::Task<std::optional<QString>> noAccessToken() {
    co_return std::nullopt;
}

struct Calls {
    int mailbox = 0;
    int drafts = 0;
};

QCoro::Task<> subscribe(RealtimeClient *client, std::shared_ptr<Calls> calls,
                        std::shared_ptr<std::optional<RealtimeInvalidationSubscription>> result,
                        std::shared_ptr<bool> done) {
    // Named, not temporaries of the awaited call: g++ 12 may destroy such a temporary twice.
    InvalidationHandler onMailbox = [calls] {
        ++calls->mailbox;
        return nothing();
    };
    InvalidationHandler onDrafts = [calls] {
        ++calls->drafts;
        return nothing();
    };
    try {
        *result = co_await subscribeToInvalidations(client, userID, std::move(onMailbox),
                                                    std::move(onDrafts));
    } catch (const std::exception &) {
        // Left empty: the check below reports it.
    }
    *done = true;
}

QCoro::Task<> cancel(RealtimeInvalidationSubscription subscription, std::shared_ptr<bool> done) {
    co_await subscription.cancel();
    *done = true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QList<QByteArray> lines = fuzz::bytes(data, size).split('\n');
    if (lines.size() > maxFrames)
        lines.resize(maxFrames);
    QStringList frames;
    int mailboxNotices = 0;
    int draftsNotices = 0;
    for (const QByteArray &line : std::as_const(lines)) {
        frames.append(QString::fromUtf8(line));
        mailboxNotices += checkDecoding(frames.last(), mailboxTopic) ? 1 : 0;
        draftsNotices += checkDecoding(frames.last(), draftsTopic) ? 1 : 0;
    }

    // No heartbeat and no reconnect while the input plays; a channel the frames end is joined
    // again at once, as often as the client tries.
    RealtimeTimings timings;
    timings.heartbeatInterval = 1h;
    timings.timeout = 10s;
    timings.reconnectDelay = 1h;
    timings.maxReconnectDelay = 1h;
    timings.joinRetryDelay = 1ms;
    timings.maxJoinRetryDelay = 1ms;
    auto server = std::make_unique<FrameServer>();
    auto client = std::make_unique<RealtimeClient>(server->url(), QStringLiteral("fuzz-key"),
                                                   noAccessToken, timings);

    const auto calls = std::make_shared<Calls>();
    const auto subscription = std::make_shared<std::optional<RealtimeInvalidationSubscription>>();
    const auto subscribed = std::make_shared<bool>(false);
    subscribe(client.get(), calls, subscription, subscribed);
    FUZZ_CHECK(spinUntil([&] { return *subscribed; }));
    FUZZ_CHECK(subscription->has_value() && server->peer());

    // The connection's end comes after every frame, so once the client has seen it, it has
    // handled them all.
    for (const QString &frame : std::as_const(frames))
        server->peer()->sendTextMessage(frame);
    server->peer()->close();
    FUZZ_CHECK(spinUntil([&] { return !client->isConnected(); }));
    // The listeners take the notices handed to them on later turns.
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    // Besides the notices, a channel joined again tells its handler once (a notice may have
    // been missed while it was away).
    FUZZ_CHECK(calls->mailbox <= mailboxNotices + server->joins(mailboxTopic) - 1);
    FUZZ_CHECK(calls->drafts <= draftsNotices + server->joins(draftsTopic) - 1);

    const auto cancelled = std::make_shared<bool>(false);
    cancel(std::move(**subscription), cancelled);
    FUZZ_CHECK(spinUntil([&] { return *cancelled; }));
    client.reset();
    server.reset();
    // Sockets hand their last events and deletions to the event loop, and a join waiting to be
    // tried again wakes to find the client gone: a loop of its own runs them now, so nothing of
    // this input reaches the next.
    for (int turn = 0; turn < 4; ++turn) {
        QEventLoop loop;
        QTimer::singleShot(timings.joinRetryDelay * 2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return 0;
}
