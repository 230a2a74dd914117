#include "services/rest/PostgrestCancellation.h"

namespace kestrevale {

void PostgrestCancellation::cancel() const {
    state_->cancelled = true;
    // Aborting finishes a reply synchronously, which resumes its request; work on a copy.
    const QList<QPointer<QNetworkReply>> replies = std::exchange(state_->replies, {});
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

void PostgrestCancellation::track(QNetworkReply *reply) const {
    if (state_->cancelled) {
        reply->abort();
        return;
    }
    state_->replies.removeIf([](const QPointer<QNetworkReply> &entry) { return entry.isNull(); });
    state_->replies.append(reply);
}

} // namespace kestrevale
