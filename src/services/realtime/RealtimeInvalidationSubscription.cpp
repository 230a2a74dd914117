#include "services/realtime/RealtimeInvalidationSubscription.h"

#include "services/realtime/RealtimeClient.h"

#include <QPointer>

#include <exception>
#include <memory>
#include <variant>

namespace kestrevale {

namespace {

const QString invalidateEvent = QStringLiteral("invalidate");

// One listener per channel. Both its notices and its channel being joined again (notices sent
// while it was lost never come) end up as calls of its handler, one at a time in arrival order.
// Cancelling sets a flag the listener checks after taking each call and closes every queue, so a
// listener waiting for the next call ends at once.
struct Listener {
    std::shared_ptr<RealtimeChannel::BroadcastStream> notices;
    std::shared_ptr<RealtimeChannel::JoinedAgainStream> joinsAgain;
    std::shared_ptr<AsyncQueue<std::monostate>> calls = AsyncQueue<std::monostate>::create();
    bool cancelled = false;

    void cancel() {
        cancelled = true;
        notices->close();
        joinsAgain->close();
        calls->close();
    }
};

// Turns each element of `source` into a call; when the channel's streams end, so do the calls.
template <typename T>
QCoro::Task<> forward(std::shared_ptr<AsyncQueue<T>> source,
                      std::shared_ptr<AsyncQueue<std::monostate>> calls) {
    // The await stays out of the loop condition: g++ 12 built that form into a coroutine that
    // was resumed after its frame was gone.
    while (true) {
        const auto item = co_await source->next();
        if (!item)
            break;
        calls->push({});
    }
    calls->close();
}

QCoro::Task<> listen(std::shared_ptr<Listener> listener, InvalidationHandler handler) {
    forward(listener->notices, listener->calls);
    forward(listener->joinsAgain, listener->calls);
    while (true) {
        const auto call = co_await listener->calls->next();
        if (!call || listener->cancelled)
            co_return;
        co_await handler();
    }
}

QCoro::Task<> tearDown(QPointer<RealtimeClient> client, std::shared_ptr<Listener> mailboxListener,
                       std::shared_ptr<Listener> draftsListener,
                       std::shared_ptr<RealtimeChannel> mailbox,
                       std::shared_ptr<RealtimeChannel> drafts) {
    mailboxListener->cancel();
    draftsListener->cancel();
    if (client)
        co_await client->removeChannel(mailbox);
    if (client)
        co_await client->removeChannel(drafts);
}

} // namespace

QCoro::Task<RealtimeInvalidationSubscription>
subscribeToInvalidations(RealtimeClient *client, QString userID, InvalidationHandler onMailbox,
                         InvalidationHandler onDrafts) {
    RealtimeChannelConfig config;
    config.broadcastSelf = true;
    const auto mailbox = client->channel(QStringLiteral("mailbox:") + userID, config);
    const auto drafts = client->channel(QStringLiteral("drafts:") + userID, config);

    // Listening starts before the joins, so no notice that follows a join can be missed.
    auto mailboxListener = std::make_shared<Listener>(
        Listener{mailbox->broadcastStream(invalidateEvent), mailbox->joinedAgainStream()});
    auto draftsListener = std::make_shared<Listener>(
        Listener{drafts->broadcastStream(invalidateEvent), drafts->joinedAgainStream()});
    listen(mailboxListener, std::move(onMailbox));
    listen(draftsListener, std::move(onDrafts));

    const QPointer<RealtimeClient> guard(client);
    std::exception_ptr failure;
    try {
        co_await client->subscribe(mailbox);
        if (guard)
            co_await client->subscribe(drafts);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await tearDown(guard, mailboxListener, draftsListener, mailbox, drafts);
        std::rethrow_exception(failure);
    }

    co_return RealtimeInvalidationSubscription{
        [guard, mailboxListener, draftsListener, mailbox, drafts] {
            return tearDown(guard, mailboxListener, draftsListener, mailbox, drafts);
        }};
}

} // namespace kestrevale
