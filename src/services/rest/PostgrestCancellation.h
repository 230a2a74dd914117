#pragma once

#include <QList>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace kestrevale {

// A handle shared by the requests of one operation, by which the operation abandons those still
// running: their replies are aborted, and a request not yet sent is never sent. Either way the
// request fails with the network stack's "operation canceled" error. Copies share one state.
class PostgrestCancellation {
public:
    PostgrestCancellation() : state_(std::make_shared<State>()) {}

    void cancel() const;
    bool isCancelled() const { return state_->cancelled; }

    // Ties a reply in flight to this handle; a cancelled handle aborts it at once.
    void track(QNetworkReply *reply) const;

private:
    struct State {
        bool cancelled = false;
        QList<QPointer<QNetworkReply>> replies;
    };
    std::shared_ptr<State> state_;
};

} // namespace kestrevale
