#include "services/ReplyInFlight.h"

#include <QCoreApplication>
#include <QNetworkReply>

#include <utility>

namespace kestrevale {

void stopRequest(QNetworkReply &reply) {
    reply.abort();
    // What Qt queued to start the request (and anything the request would still deliver) is
    // dropped: the reply has finished as aborted, and nothing of it may happen after that.
    QCoreApplication::removePostedEvents(&reply, QEvent::MetaCall);
}

ReplyFinished::ReplyFinished(QNetworkReply *reply) : reply_(reply) {}

ReplyFinished::~ReplyFinished() {
    disconnect();
}

bool ReplyFinished::await_ready() const noexcept {
    return !reply_ || reply_->isFinished();
}

void ReplyFinished::await_suspend(std::coroutine_handle<> waiter) {
    waiter_ = waiter;
    QNetworkReply *reply = reply_.data();
    finished_ = QObject::connect(
        reply, &QNetworkReply::finished, reply, [this] { resume(); }, Qt::SingleShotConnection);
    destroyed_ = QObject::connect(
        reply, &QObject::destroyed, reply, [this] { resume(); }, Qt::SingleShotConnection);
}

QNetworkReply *ReplyFinished::await_resume() const noexcept {
    return reply_.data();
}

void ReplyFinished::resume() {
    disconnect();
    if (const std::coroutine_handle<> waiter = std::exchange(waiter_, nullptr))
        waiter.resume();
}

void ReplyFinished::disconnect() {
    QObject::disconnect(finished_);
    QObject::disconnect(destroyed_);
}

void ReplyInFlight::reset(QNetworkReply *reply) {
    release();
    reply_ = reply;
}

void ReplyInFlight::release() {
    QNetworkReply *reply = std::exchange(reply_, nullptr).data();
    if (!reply)
        return;
    if (!reply->isFinished())
        stopRequest(*reply);
    reply->deleteLater();
}

} // namespace kestrevale
