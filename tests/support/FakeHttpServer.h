#pragma once

// A scriptable HTTP/1.1 server on 127.0.0.1 (port chosen by the OS) for tests of the network
// clients. It records every request it reads and answers each one as the route's script says:
// a status with headers and body, after an optional delay, or one of the failures a real server
// or network can produce (bytes that are not HTTP, a connection closed or reset without a reply,
// a reply that never comes).
//
//   FakeHttpServer server;
//   ASSERT_TRUE(server.listen());
//   server.on("POST", "/api/actions/ai", FakeHttpReply::json(200, R"({"ok":true})"));
//   server.on("GET", "/slow", FakeHttpReply::status(204).after(std::chrono::milliseconds(300)));
//   server.on("POST", "/flaky", [](const FakeHttpRequest &request) {
//       return request.jsonBody().toObject().contains("id") ? FakeHttpReply::status(200)
//                                                           : FakeHttpReply::dropConnection();
//   });
//   ... point the client at server.url() ...
//   const FakeHttpRequest sent = server.lastRequest();
//   EXPECT_EQ(sent.header("authorization"), "Bearer token");
//
// Requests without a route get the fallback reply (404 "Not Found" unless set otherwise).
// Connections are kept alive unless the request or the reply says "Connection: close"; requests
// on one connection are answered in order, so a delayed or never-answered reply holds back the
// later requests of its connection. Request bodies must carry Content-Length (what
// QNetworkAccessManager sends for byte-array bodies); chunked request bodies are not read.
//
// Qt 6.4 quirk: a redirect that Qt follows itself, answered on a kept-alive connection,
// sometimes makes Qt send the original request twice and fail the redirected one with
// UnknownNetworkError. Requests that act follow their redirects without Qt's help (see
// SentOnceRequest.h); script redirects of other requests with `.withHeader("Connection",
// "close")`.
//
// Everything runs on the thread that owns the server, through its event loop: tests await the
// client (QCoro::waitFor) or spin the loop (waitForRequests) while the server answers.

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace kestrevale {

// One request as the server read it off the wire.
struct FakeHttpRequest {
    QByteArray method;
    // The request target exactly as sent, e.g. "/api/x?a=1%2B2".
    QByteArray target;
    // The target's path, percent-decoded.
    QString path;
    // The target's query exactly as sent, without "?"; empty when there is none.
    QByteArray rawQuery;
    // The query's items in order, decoded the way web servers read a query ("+" is a space).
    QList<std::pair<QString, QString>> queryItems;
    QByteArray httpVersion;
    // In arrival order, names as sent.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Header lookups ignore the case of the name; header() gives the first value, or an empty
    // array when the header is absent.
    bool hasHeader(QByteArrayView name) const;
    QByteArray header(QByteArrayView name) const;
    // Every header name, lower-cased, in arrival order.
    QList<QByteArray> headerNames() const;
    // The body parsed as JSON; an undefined value when it is not JSON.
    QJsonValue jsonBody() const;
};

// What the server does with one request. Build with the static functions and adjust with the
// `with…`/`after` functions, which return an adjusted copy.
// A door a test opens: replies held by it go out when it opens, so a test puts a reply after its
// own next step instead of guessing how long that step takes.
class FakeHttpGate : public QObject {
    Q_OBJECT

public:
    bool isOpen() const { return open_; }
    void open() {
        if (open_)
            return;
        open_ = true;
        emit opened();
    }

signals:
    void opened();

private:
    bool open_ = false;
};

struct FakeHttpReply {
    enum class Kind {
        respond,         // status line, headers, Content-Length and body
        rawBytes,        // `body` written verbatim, then the connection is closed
        dropConnection,  // the connection is closed without a byte
        resetConnection, // the connection is aborted with a TCP reset
        never,           // the request is read and never answered; the connection stays open
        stall,           // `body` written verbatim, then nothing more; the connection stays open
        streamed,        // status line, headers, `body`, then filler up to `streamedSize` bytes
    };

    Kind kind = Kind::respond;
    int statusCode = 200;
    // Empty gives the usual phrase of the status code.
    QByteArray reasonPhrase;
    // Written in this order. Content-Length is added unless present.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    // Held until this gate opens (then `delay` counts from there); none for no hold.
    std::shared_ptr<FakeHttpGate> gate;
    // streamed: the whole body's size, and whether it goes chunked instead of declaring it.
    qint64 streamedSize = 0;
    bool chunked = false;

    static FakeHttpReply status(int code, QByteArray body = {}, QByteArray contentType = {});
    // A body of JSON text, with "Content-Type: application/json". The text is sent as given, so
    // malformed JSON is possible.
    static FakeHttpReply json(int code, QByteArray jsonText);
    static FakeHttpReply json(int code, const char *jsonText) {
        return json(code, QByteArray(jsonText));
    }
    static FakeHttpReply json(int code, const QJsonValue &value);
    static FakeHttpReply raw(QByteArray bytes);
    static FakeHttpReply dropConnection();
    static FakeHttpReply resetConnection();
    static FakeHttpReply never();
    // A reply that starts (say, a status line and half a body) and then goes silent.
    static FakeHttpReply stall(QByteArray firstBytes);
    // A body of `totalBytes`: `start`, then spaces. It is written as fast as the client takes it
    // in, never all buffered at once, so a huge body costs the server little; with `chunked`
    // its length is not declared up front.
    static FakeHttpReply sized(int code, QByteArray start, qint64 totalBytes,
                               QByteArray contentType = "application/json", bool chunked = false);

    FakeHttpReply withHeader(QByteArray name, QByteArray value) const;
    FakeHttpReply withReasonPhrase(QByteArray phrase) const;
    // Waits this long after the whole request has arrived before acting (for every kind).
    FakeHttpReply after(std::chrono::milliseconds wait) const;
    // Waits for `gate` to open before acting (for every kind).
    FakeHttpReply heldBy(std::shared_ptr<FakeHttpGate> gate) const;
};

class FakeHttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<FakeHttpReply(const FakeHttpRequest &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Binds 127.0.0.1 on a port the OS chooses.
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString &path = QString()) const;

    // Routes match the method (empty matches any) and the decoded path exactly, query aside.
    // A later route for the same method and path replaces the earlier one.
    void on(const QByteArray &method, const QString &path, FakeHttpReply reply);
    void on(const QByteArray &method, const QString &path, Handler handler);
    void setFallback(FakeHttpReply reply);
    // The next `count` requests matching method (empty matches any) and path get `reply`
    // instead of their route's answer; later ones are served by the routes again. A fault
    // that strikes once, amid traffic that otherwise goes through.
    void failNext(const QByteArray &method, const QString &path, FakeHttpReply reply,
                  int count = 1);
    // The faults failNext left for that method and path that have not struck yet strike no more.
    void clearFailNext(const QByteArray &method, const QString &path);

    const QList<FakeHttpRequest> &requests() const { return requests_; }
    qsizetype requestCount() const { return requests_.size(); }
    // The latest request; a default one when none arrived.
    FakeHttpRequest lastRequest() const;
    QList<FakeHttpRequest> requestsTo(const QString &path) const;
    void clearRequests() { requests_.clear(); }
    // Bytes of streamed bodies handed to the network so far: how much of a huge body went out
    // before the client stopped taking it.
    qint64 streamedBodyBytes() const { return streamedBodyBytes_; }

    // Spins the event loop until at least `count` requests have arrived or the time is up.
    bool waitForRequests(qsizetype count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Closes every open connection at once (e.g. to end replies that were scripted as never).
    // Qt's HTTP stack may send a request again when its connection closes before any reply
    // byte arrived; the new copy is answered by the route as it stands then.
    void closeAllConnections();

signals:
    void requestReceived(const kestrevale::FakeHttpRequest &request);

private:
    struct Connection {
        QByteArray buffer;
        // A reply is pending (delayed or never coming); later requests wait behind it.
        bool busy = false;
    };

    void accept();
    void readFrom(QTcpSocket *socket);
    void processBuffered(QTcpSocket *socket);
    void act(QTcpSocket *socket, const FakeHttpReply &reply, bool requestAskedToClose);
    void stream(QTcpSocket *socket, const FakeHttpReply &reply, bool close);
    FakeHttpReply replyFor(const FakeHttpRequest &request);

    QTcpServer *server_;
    QList<std::pair<std::pair<QByteArray, QString>, Handler>> routes_;
    FakeHttpReply fallback_;
    struct OneShotFailure {
        QByteArray method;
        QString path;
        FakeHttpReply reply;
        int remaining = 0;
    };
    QList<OneShotFailure> oneShotFailures_;
    QList<FakeHttpRequest> requests_;
    QHash<QTcpSocket *, Connection> connections_;
    qint64 streamedBodyBytes_ = 0;
};

} // namespace kestrevale
