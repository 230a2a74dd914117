#include "services/ReplySizeLimit.h"

#include "services/DesktopError.h"
#include "services/ReplyInFlight.h"

#include <QNetworkReply>

#include <algorithm>
#include <utility>

namespace kestrevale {

namespace {

// How far the network may read ahead of what has been taken in.
constexpr qint64 readAhead = qint64(2) * 1024 * 1024;

} // namespace

ReplySizeLimit::ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes)
    : reply_(reply), maxBytes_(maxBytes) {
    if (!reply)
        return;
    // Without a bound Qt's network thread reads on into memory as fast as the server sends,
    // however soon the reply is cut off.
    reply->setReadBufferSize(std::min(readAhead, maxBytes + 1));
    const auto cutOff = [reply, state = state_] {
        if (state->exceeded)
            return;
        state->exceeded = true;
        state->body = QByteArray();
        stopRequest(*reply);
    };
    // A declared length lets the reply stop before its body starts.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, cutOff] {
        bool known = false;
        const qint64 declared =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > maxBytes)
            cutOff();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, maxBytes, cutOff, state = state_] {
                         if (state->exceeded)
                             return;
                         if (state->body.size() + reply->bytesAvailable() > maxBytes) {
                             cutOff();
                             return;
                         }
                         state->body.append(reply->readAll());
                     });
}

void ReplySizeLimit::check() const {
    if (exceeded())
        throw DesktopError::requestFailed(QStringLiteral("The server sent too much data."));
}

QByteArray ReplySizeLimit::takeBody() {
    check();
    if (reply_ && reply_->isOpen()) {
        if (state_->body.size() + reply_->bytesAvailable() > maxBytes_) {
            state_->exceeded = true;
            check();
        }
        state_->body.append(reply_->readAll());
    }
    return std::exchange(state_->body, QByteArray());
}

} // namespace kestrevale
