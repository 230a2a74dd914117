/*
 * Watches two realtime channels of one user, "mailbox:" and "drafts:", and runs that channel's
 * handler for each "invalidate" broadcast. The listeners start before the channels are subscribed,
 * one after the other. If a subscribe fails, both listeners and channels are torn down and the
 * failure is rethrown. If both succeed, the returned subscription holds a closure that runs the
 * same teardown.
 */
#include "services/RealtimeInvalidationSubscription.h"

#include "services/RealtimeClient.h"

#include <QPointer>

#include <exception>
#include <memory>

namespace kestrevale {

namespace {

const QString invalidateEvent = QStringLiteral("invalidate");

// What cancelling a listener needs: a flag it checks after taking each notice, and its stream,
// closed so that a listener waiting for the next notice ends at once.
struct Listener {
    std::shared_ptr<RealtimeChannel::BroadcastStream> notices;
    bool cancelled = false;

    void cancel() {
        cancelled = true;
        notices->close();
    }
};

// Handlers are awaited one at a time, so one channel's notices are handled in order and never
// overlap.
QCoro::Task<> listen(std::shared_ptr<Listener> listener, InvalidationHandler handler) {
    while (true) {
        const auto notice = co_await listener->notices->next();
        // Checking the flag after taking a notice drops one that was already queued when cancel
        // ran.
        if (!notice || listener->cancelled)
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
    // Checked again because the first removal's co_await may outlive the client.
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
    auto mailboxListener =
        std::make_shared<Listener>(Listener{mailbox->broadcastStream(invalidateEvent)});
    auto draftsListener =
        std::make_shared<Listener>(Listener{drafts->broadcastStream(invalidateEvent)});
    // The returned tasks are not kept. Each loop holds its Listener through the shared_ptr it was
    // given.
    listen(mailboxListener, std::move(onMailbox));
    listen(draftsListener, std::move(onDrafts));

    const QPointer<RealtimeClient> guard(client);
    // The exception is stored and handled after the try block because co_await may not appear
    // inside a catch handler.
    std::exception_ptr failure;
    try {
        co_await client->subscribe(mailbox);
        // A client deleted during the first subscribe skips the second.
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
