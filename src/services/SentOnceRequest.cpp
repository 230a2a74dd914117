#include "services/SentOnceRequest.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace kestrevale {

namespace {

constexpr auto sentOnceAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

// The body of a request that is sent at most once: read front to back a single time. Qt asks
// to rewind it before sending the request again, and is refused; only a redirect, a reply that
// says the request was not taken here, lets it be read once more for the new address.
class OneWayBody final : public QIODevice {
public:
    explicit OneWayBody(QByteArray bytes) : bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    void allowOneRewind() { rewindAllowed_ = true; }

    bool isSequential() const override { return true; }
    bool reset() override {
        if (!rewindAllowed_)
            return false;
        rewindAllowed_ = false;
        position_ = 0;
        return true;
    }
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
    bool rewindAllowed_ = false;
};

} // namespace

void markSentOnce(QNetworkRequest &request) {
    request.setAttribute(sentOnceAttribute, true);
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
    // Qt rewinds for a redirect as soon as the redirect's reply has been read, before it says
    // that it follows it; the reply's header has arrived by then.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, device, [reply, device] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 307 || status == 308)
            device->allowOneRewind();
    });
    return reply;
}

} // namespace kestrevale
