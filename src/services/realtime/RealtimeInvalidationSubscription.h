#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace kestrevale {

class RealtimeClient;

// A live pair of listeners on the user's mailbox and drafts channels.
struct RealtimeInvalidationSubscription {
    // Stops both listeners, then removes the mailbox channel and then the drafts channel. A
    // handler call already running finishes; none begins afterwards. Calling it again does
    // nothing more.
    std::function<QCoro::Task<>()> cancel;
};

// Called once per "invalidate" notice, and once each time the client joins the channel again after
// losing it (a notice may have been missed meanwhile); the next call of the same channel waits for
// it.
using InvalidationHandler = std::function<QCoro::Task<>()>;

// Listens for "invalidate" broadcasts on "mailbox:<userID>" and "drafts:<userID>" (the user
// identifier exactly as given) and joins both channels. When either join fails, both listeners
// stop, both channels are removed and the join's error is rethrown.
QCoro::Task<RealtimeInvalidationSubscription>
subscribeToInvalidations(RealtimeClient *client, QString userID, InvalidationHandler onMailbox,
                         InvalidationHandler onDrafts);

} // namespace kestrevale
