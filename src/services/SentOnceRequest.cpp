#include "services/SentOnceRequest.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace kestrevale {

namespace {

constexpr auto sentOnceAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

// The body of a request that is sent at most once: read front to back a single time. Qt asks
// to rewind it before sending the request again, and is refused.
class OneWayBody final : public QIODevice {
public:
    explicit OneWayBody(QByteArray bytes) : bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return bytes_.size() - position_; }
    bool atEnd() const override { return position_ == bytes_.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 count = std::min(maxSize, bytes_.size() - position_);
        if (count <= 0)
            return -1;
        std::copy_n(bytes_.constData() + position_, count, data);
        position_ += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray bytes_;
    qint64 position_ = 0;
};

bool sameOrigin(const QUrl &one, const QUrl &other) {
    return one.scheme().compare(other.scheme(), Qt::CaseInsensitive) == 0 &&
           one.host().compare(other.host(), Qt::CaseInsensitive) == 0 &&
           one.port(-1) == other.port(-1);
}

} // namespace

void markSentOnce(QNetworkRequest &request) {
    request.setAttribute(sentOnceAttribute, true);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
}

bool isSentOnce(const QNetworkRequest &request) {
    return request.attribute(sentOnceAttribute).toBool();
}

QNetworkReply *startHttpRequest(QNetworkAccessManager &network, const QNetworkRequest &request,
                                const QByteArray &method, const QByteArray &body) {
    if (method == "GET" && !isSentOnce(request))
        return network.get(request);
    if (!isSentOnce(request))
        return network.sendCustomRequest(request, method, body);
    QNetworkRequest once = request;
    // A read sent once carries a body of one space, which the server ignores: Qt writes a
    // request's header again before it finds that the body cannot be rewound, and a header
    // without a body is complete, but one whose body never follows is not.
    const QByteArray sent = body.isEmpty() ? QByteArray(" ") : body;
    // Without a length Qt would first copy the device into a buffer it can rewind.
    once.setHeader(QNetworkRequest::ContentLengthHeader, sent.size());
    once.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *device = new OneWayBody(sent);
    QNetworkReply *reply = network.sendCustomRequest(once, method, device);
    // The reply reads the body until it finishes, and goes with it.
    device->setParent(reply);
    return reply;
}

std::optional<QUrl> redirectedOnce(const QNetworkReply &reply, QList<QUrl> &tried) {
    if (!isSentOnce(reply.request()))
        return std::nullopt;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if ((status != 307 && status != 308) ||
        tried.size() > reply.request().maximumRedirectsAllowed())
        return std::nullopt;
    const QUrl location = QUrl::fromEncoded(reply.rawHeader("Location"), QUrl::StrictMode);
    if (!location.isValid() || location.isEmpty())
        return std::nullopt;
    const QUrl target = reply.url().resolved(location);
    // The bearer token goes nowhere else; an address already tried would send the action
    // there twice.
    if (!sameOrigin(target, reply.url()) || tried.contains(target))
        return std::nullopt;
    tried.append(target);
    return target;
}

} // namespace kestrevale
