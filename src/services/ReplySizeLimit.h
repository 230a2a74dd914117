#pragma once

#include <QByteArray>
#include <QPointer>
#include <QtGlobal>

#include <memory>

class QNetworkReply;

namespace kestrevale {

// Takes in one reply's body as it arrives, up to a cap: a reply that declares a longer body,
// or delivers more bytes than the cap, is aborted at once. The network is read only as fast as
// the body is taken in, so a server gone wrong cannot fill the memory with a body that would
// otherwise be read whole at the end. Watch a reply from the moment it is sent; once it has
// finished, `check` turns a cut-off reply into its failure and `takeBody` gives the body.
class ReplySizeLimit {
public:
    // Mailbox snapshot reads: the newest two hundred messages with their bodies.
    static constexpr qint64 snapshotBytes = qint64(64) * 1024 * 1024;
    // Every other reply of the backend and the control plane.
    static constexpr qint64 defaultBytes = qint64(8) * 1024 * 1024;

    ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes);

    bool exceeded() const { return state_->exceeded; }
    // Fails with DesktopError::requestFailed "The server sent too much data." when the reply
    // was cut off.
    void check() const;
    // The whole body of the finished reply.
    QByteArray takeBody();

private:
    struct State {
        QByteArray body;
        bool exceeded = false;
    };

    QPointer<QNetworkReply> reply_;
    qint64 maxBytes_;
    // Shared with the reply's signal handlers.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace kestrevale
