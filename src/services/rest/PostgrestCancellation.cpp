#include "services/rest/PostgrestCancellation.h"

#include "services/ReplyInFlight.h"

#include <QNetworkReply>

namespace kestrevale {

void PostgrestCancellation::cancel() const {
    state_->cancelled = true;
    // Stopping finishes a reply synchronously, which resumes its request; work on a copy.
    const QList<QPointer<QNetworkReply>> replies = std::exchange(state_->replies, {});
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply && reply->isRunning())
            stopRequest(*reply);
    }
}

void PostgrestCancellation::track(QNetworkReply *reply) const {
    if (state_->cancelled) {
        stopRequest(*reply);
        return;
    }
    state_->replies.removeIf([](const QPointer<QNetworkReply> &entry) { return entry.isNull(); });
    state_->replies.append(reply);
}

} // namespace kestrevale
