#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>

class QNetworkAccessManager;

namespace kestrevale {

// What came back from an HTTP exchange that got as far as a status line.
struct HttpReply {
    int status = 0;
    QByteArray body;
    // The media type without parameters; empty when the reply declares none.
    QString mediaType;

    bool isSuccess() const { return status >= 200 && status <= 299; }
};

// Sends one request (GET, or `method` with `body`) and waits for its answer, the way the control
// plane and the update feed are read. A reply without a status fails with NetworkTransportError
// when the network failed and with DesktopError::invalidResponse otherwise (it was not HTTP); a
// success whose transfer broke off fails with NetworkTransportError, since its body cannot be
// trusted. Any other status comes back for the caller to judge: Qt flags a 404 as an error, but
// its body is still worth showing.
//
// A request marked as sent once (SentOnceRequest.h) that is answered with a 307 or 308 is sent
// anew to the new address, once, and that address's answer is the exchange's.
//
// `network` may go away while a request is in flight: the exchange then fails as cancelled;
// when the awaiting coroutine is dropped, the request is aborted. A body beyond
// ReplySizeLimit::defaultBytes stops the transfer and fails the exchange with
// DesktopError::requestFailed.
QCoro::Task<HttpReply> exchangeHttp(QNetworkAccessManager &network, QNetworkRequest request,
                                    QByteArray method = QByteArray("GET"),
                                    QByteArray body = QByteArray());

// Fails with DesktopError::requestFailed for a status outside 200-299; the message is the body
// as UTF-8 text when that is one short plain line (plainServerErrorText), or `fallback` when the
// body is not valid UTF-8.
void requireHttpSuccess(const HttpReply &reply, const QString &fallback);

} // namespace kestrevale
