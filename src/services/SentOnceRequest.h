#pragma once

#include <QByteArray>
#include <QNetworkRequest>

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
void markSentOnce(QNetworkRequest &request);
bool isSentOnce(const QNetworkRequest &request);

// Starts `request`: a GET, or `method` with `body`; a marked request (a GET too, then with an
// empty body) that is sent at most once.
QNetworkReply *startHttpRequest(QNetworkAccessManager &network, const QNetworkRequest &request,
                                const QByteArray &method, const QByteArray &body);

} // namespace kestrevale
