#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kestrevale {

// Requests that act (send a mail, change a thread, write a thread's state row) must reach their
// service at most once. Qt's HTTP stack sends a request again by itself when its connection
// closes before any byte of the reply arrived, which is also what a service does that acted and
// then lost the connection: the mail would go out twice. A marked request carries its body in
// a device that cannot be rewound, so Qt cannot send it again and fails it instead
// (QNetworkReply::ContentReSendError), which the caller reports as a lost connection; the user
// decides whether to try again.
//
// Qt's own handling of a 307 or 308 rewinds the body and, on a connection the server keeps
// open, may send the request to the first address again and fail the redirected one. So a
// marked request is never redirected by Qt: its caller sends it anew to the new address with
// `redirectedOnce`, once per address.
void markSentOnce(QNetworkRequest &request);
bool isSentOnce(const QNetworkRequest &request);

// Starts `request`: a GET, or `method` with `body`; a marked request (a GET too, then with an
// empty body) that is sent at most once.
QNetworkReply *startHttpRequest(QNetworkAccessManager &network, const QNetworkRequest &request,
                                const QByteArray &method, const QByteArray &body);

// Where a marked request goes next when its finished `reply` is a 307 or 308 that points to the
// same origin (scheme, host and port) at an address not in `tried`, while `tried` holds no more
// than the request's maximum of redirects; the address is added to `tried`. None for every other
// reply, which is then the request's answer: a 301, 302 or 303 is not followed, since Qt would
// send it on as a GET without the body, and the action would read as done without being made.
std::optional<QUrl> redirectedOnce(const QNetworkReply &reply, QList<QUrl> &tried);

} // namespace kestrevale
