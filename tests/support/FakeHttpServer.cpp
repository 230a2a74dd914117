/*
 * Runs a scripted HTTP/1.1 server for tests on top of QTcpServer. accept registers each socket
 * with its own buffer; readFrom appends incoming bytes, and processBuffered cuts one complete
 * request from them (head up to the blank line, then a Content-Length body), parses it, records it
 * and emits requestReceived. replyFor chooses the answer: pending failNext entries first, then
 * routes, then the fallback. act then carries it out, possibly after a gate and a delay. While a
 * reply is pending the connection stays busy, so pipelined requests wait in the buffer until that
 * reply finishes and calls processBuffered again.
 */
#include "support/FakeHttpServer.h"
#include "support/AsyncTestHelpers.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <sys/socket.h>

namespace kestrevale {

namespace {

// Gives the standard reason phrase for each status code the tests script; any other code gets the
// generic word "Status", so an unlisted code such as 418 still produces a well-formed status line.
QByteArray reasonPhraseFor(int code) {
    switch (code) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Decodes one query key or value the form-data way: "+" becomes a space before percent-decoding,
// so "a+b%2B" yields "a b+". Decoding first would turn "%2B" into a plus that then became a space.
QString decodeQueryComponent(QByteArray component) {
    component.replace('+', ' ');
    return QUrl::fromPercentEncoding(component);
}

// Builds the status line and headers, and also the body for non-streamed replies; streamed replies
// get only the head, since stream() writes their body itself.
QByteArray serialize(const FakeHttpReply &reply) {
    QByteArray bytes =
        "HTTP/1.1 " + QByteArray::number(reply.statusCode) + ' ' +
        (reply.reasonPhrase.isEmpty() ? reasonPhraseFor(reply.statusCode) : reply.reasonPhrase) +
        "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        // A scripted Content-Length in any letter case suppresses the computed one below, so a
        // test can declare a length that disagrees with the body.
        hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
        bytes += name + ": " + value + "\r\n";
    }
    // A streamed reply declares chunked framing or the full streamedSize, never the length of the
    // start bytes; sized(200, "[", 5000000) declares 5000000.
    if (reply.kind == FakeHttpReply::Kind::streamed) {
        bytes += reply.chunked
                     ? QByteArray("Transfer-Encoding: chunked\r\n")
                     : "Content-Length: " + QByteArray::number(reply.streamedSize) + "\r\n";
        return bytes + "\r\n";
    }
    if (!hasLength)
        bytes += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    bytes += "\r\n";
    bytes += reply.body;
    return bytes;
}

} // namespace

// Linear scan comparing names without regard to case.
bool FakeHttpRequest::hasHeader(QByteArrayView name) const {
    for (const auto &header : headers) {
        if (QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// When a name is repeated only its first value is returned.
QByteArray FakeHttpRequest::header(QByteArrayView name) const {
    for (const auto &header : headers) {
        if (QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

QList<QByteArray> FakeHttpRequest::headerNames() const {
    QList<QByteArray> names;
    for (const auto &header : headers)
        names.append(header.first.toLower());
    return names;
}

// Only an object or array document yields a value; an empty or unparsable body gives Undefined,
// which callers can tell apart from an empty object.
QJsonValue FakeHttpRequest::jsonBody() const {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue(QJsonValue::Undefined);
}

// Content-Type is added only when given; Content-Length is left to serialize.
FakeHttpReply FakeHttpReply::status(int code, QByteArray body, QByteArray contentType) {
    FakeHttpReply reply;
    reply.statusCode = code;
    reply.body = std::move(body);
    if (!contentType.isEmpty())
        reply.headers.append({"Content-Type", std::move(contentType)});
    return reply;
}

FakeHttpReply FakeHttpReply::json(int code, QByteArray jsonText) {
    return status(code, std::move(jsonText), "application/json");
}

// Anything that is not an array goes through toObject, so a scalar or null value is sent as the
// empty object "{}".
FakeHttpReply FakeHttpReply::json(int code, const QJsonValue &value) {
    QJsonDocument document;
    if (value.isArray())
        document.setArray(value.toArray());
    else
        document.setObject(value.toObject());
    return json(code, document.toJson(QJsonDocument::Compact));
}

FakeHttpReply FakeHttpReply::raw(QByteArray bytes) {
    FakeHttpReply reply;
    reply.kind = Kind::rawBytes;
    reply.body = std::move(bytes);
    return reply;
}

FakeHttpReply FakeHttpReply::dropConnection() {
    FakeHttpReply reply;
    reply.kind = Kind::dropConnection;
    return reply;
}

FakeHttpReply FakeHttpReply::resetConnection() {
    FakeHttpReply reply;
    reply.kind = Kind::resetConnection;
    return reply;
}

FakeHttpReply FakeHttpReply::never() {
    FakeHttpReply reply;
    reply.kind = Kind::never;
    return reply;
}

FakeHttpReply FakeHttpReply::stall(QByteArray firstBytes) {
    FakeHttpReply reply;
    reply.kind = Kind::stall;
    reply.body = std::move(firstBytes);
    return reply;
}

// Starts from status() so the start bytes land in body and the content type in headers.
// streamedSize is raised to at least the start's length, so a 10-byte start with totalBytes 4
// streams 10 bytes.
FakeHttpReply FakeHttpReply::sized(int code, QByteArray start, qint64 totalBytes,
                                   QByteArray contentType, bool chunked) {
    FakeHttpReply reply = status(code, std::move(start), std::move(contentType));
    reply.kind = Kind::streamed;
    reply.streamedSize = std::max(totalBytes, qint64(reply.body.size()));
    reply.chunked = chunked;
    return reply;
}

FakeHttpReply FakeHttpReply::withHeader(QByteArray name, QByteArray value) const {
    FakeHttpReply copy = *this;
    copy.headers.append({std::move(name), std::move(value)});
    return copy;
}

FakeHttpReply FakeHttpReply::withReasonPhrase(QByteArray phrase) const {
    FakeHttpReply copy = *this;
    copy.reasonPhrase = std::move(phrase);
    return copy;
}

FakeHttpReply FakeHttpReply::after(std::chrono::milliseconds wait) const {
    FakeHttpReply copy = *this;
    copy.delay = wait;
    return copy;
}

// The gate is shared, so one open() can release several held replies, including replies on other
// connections.
FakeHttpReply FakeHttpReply::heldBy(std::shared_ptr<FakeHttpGate> holder) const {
    FakeHttpReply copy = *this;
    copy.gate = std::move(holder);
    return copy;
}

// Unrouted requests get a 404 with a plain-text body until setFallback replaces it.
FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent), server_(new QTcpServer(this)),
      fallback_(FakeHttpReply::status(404, "Not Found", "text/plain")) {
    connect(server_, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
}

// Each socket is disconnected from this server before it is aborted, so its disconnected handler
// never runs against a server that is being destroyed.
FakeHttpServer::~FakeHttpServer() {
    server_->close();
    const auto sockets = connections_.keys();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool FakeHttpServer::listen() {
    // Port 0 lets the OS pick a free port; port() and url() report it afterwards.
    return server_->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeHttpServer::port() const {
    return server_->serverPort();
}

QUrl FakeHttpServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeHttpServer::on(const QByteArray &method, const QString &path, FakeHttpReply reply) {
    // The reply is captured by value, so every matching request gets a copy of the same script.
    on(method, path, [reply](const FakeHttpRequest &) { return reply; });
}

void FakeHttpServer::on(const QByteArray &method, const QString &path, Handler handler) {
    // Replacing the handler in place keeps the route's original position in the match order.
    for (auto &route : routes_) {
        if (route.first.first == method && route.first.second == path) {
            route.second = std::move(handler);
            return;
        }
    }
    routes_.append({{method, path}, std::move(handler)});
}

void FakeHttpServer::setFallback(FakeHttpReply reply) {
    fallback_ = std::move(reply);
}

FakeHttpRequest FakeHttpServer::lastRequest() const {
    return requests_.isEmpty() ? FakeHttpRequest() : requests_.last();
}

QList<FakeHttpRequest> FakeHttpServer::requestsTo(const QString &path) const {
    QList<FakeHttpRequest> matching;
    for (const auto &request : requests_) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

bool FakeHttpServer::waitForRequests(qsizetype count, std::chrono::milliseconds timeout) {
    // The predicate reads requests_ directly, so requests removed by clearRequests no longer count
    // toward `count`.
    return waitUntil([&] { return requests_.size() >= count; }, timeout);
}

void FakeHttpServer::closeAllConnections() {
    // The keys are copied first because abort can emit disconnected, whose handler removes the
    // socket from connections_ while the loop runs.
    const auto sockets = connections_.keys();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

void FakeHttpServer::accept() {
    // Drains every pending socket, since one newConnection signal can cover several connections.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        connections_.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections_.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected would otherwise wait for a later
        // readyRead.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void FakeHttpServer::readFrom(QTcpSocket *socket) {
    // Ignores sockets whose disconnected handler has already removed them.
    auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    found->buffer += socket->readAll();
    processBuffered(socket);
}

// Parses at most one request per call. The next one is parsed when its reply completes and calls
// back in, which keeps the replies on one connection in request order.
void FakeHttpServer::processBuffered(QTcpSocket *socket) {
    auto found = connections_.find(socket);
    if (found == connections_.end() || found->busy)
        return;
    QByteArray &buffer = found->buffer;
    // A head split across several reads is parsed only once its blank line has arrived.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    // Splitting on '\n' and trimming each line also drops the '\r' of every CRLF.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    FakeHttpRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.httpVersion = requestLine.value(2);
    qsizetype contentLength = 0;
    // Lines with no name before a colon are skipped. With repeated Content-Length headers the last
    // one wins, and a non-numeric value reads as 0.
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray line = lines.at(index).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    const qsizetype bodyStart = headEnd + 4;
    // Waits for the full body: with Content-Length 10 and only 6 body bytes buffered, nothing is
    // consumed, and the next read repeats the whole parse.
    if (buffer.size() - bodyStart < contentLength)
        return;
    request.body = buffer.mid(bodyStart, contentLength);
    // Removes exactly this request, so bytes of a pipelined next request stay buffered.
    buffer.remove(0, bodyStart + contentLength);

    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    // The path is only percent-decoded; a "+" in it stays a plus.
    request.path = QUrl::fromPercentEncoding(rawPath);
    if (question >= 0) {
        request.rawQuery = request.target.mid(question + 1);
        // Empty pairs, as in "a=1&&b", are skipped; a pair without "=", such as "b", gets a null
        // value.
        for (const QByteArray &pair : request.rawQuery.split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype equals = pair.indexOf('=');
            request.queryItems.append(
                {decodeQueryComponent(equals < 0 ? pair : pair.left(equals)),
                 equals < 0 ? QString() : decodeQueryComponent(pair.mid(equals + 1))});
        }
    }

    // The request is recorded and announced before its reply is chosen, so a directly connected
    // requestReceived slot can still change the routes that answer it.
    requests_.append(request);
    emit requestReceived(request);
    act(socket, replyFor(request),
        request.header("Connection").compare("close", Qt::CaseInsensitive) == 0);
}

void FakeHttpServer::failNext(const QByteArray &method, const QString &path, FakeHttpReply reply,
                              int count) {
    oneShotFailures_.append({method, path, std::move(reply), count});
}

void FakeHttpServer::clearFailNext(const QByteArray &method, const QString &path) {
    oneShotFailures_.removeIf([&](const OneShotFailure &failure) {
        return failure.method == method && failure.path == path;
    });
}

// Checks one-shot failures first, then routes, then the fallback. A count of 0 or less still
// strikes once, because the decrement (0 to -1) happens after the match and only then erases the
// entry.
FakeHttpReply FakeHttpServer::replyFor(const FakeHttpRequest &request) {
    for (auto failure = oneShotFailures_.begin(); failure != oneShotFailures_.end(); ++failure) {
        if ((failure->method.isEmpty() || failure->method == request.method) &&
            failure->path == request.path) {
            // The reply is copied before erase, which destroys the entry.
            const FakeHttpReply reply = failure->reply;
            if (--failure->remaining <= 0)
                oneShotFailures_.erase(failure);
            return reply;
        }
    }
    for (const auto &route : routes_) {
        const auto &[method, path] = route.first;
        // The first route in registration order wins, so an empty-method route added earlier
        // shadows a later method-specific route for the same path.
        if ((method.isEmpty() || method == request.method) && path == request.path)
            return route.second(request);
    }
    return fallback_;
}

// Marks the connection busy, then runs the reply now, after its delay, or once its gate opens.
// Only respond and streamed replies clear busy again, so after any other kind this connection
// reads no further requests.
void FakeHttpServer::act(QTcpSocket *socket, const FakeHttpReply &reply, bool requestAskedToClose) {
    connections_[socket].busy = true;
    // Either side can ask to close; a reply's "Connection: close" header is both sent to the
    // client and obeyed here after writing.
    bool close = requestAskedToClose;
    for (const auto &[name, value] : reply.headers) {
        if (name.compare("connection", Qt::CaseInsensitive) == 0 &&
            value.compare("close", Qt::CaseInsensitive) == 0)
            close = true;
    }
    // The gate stays out of the pending work, which its own signal may hold.
    const std::shared_ptr<FakeHttpGate> gate = reply.gate;
    FakeHttpReply held = reply;
    held.gate.reset();
    // The lambda captures the socket pointer rather than an iterator into connections_, because
    // the hash may change or lose the entry before a delayed or gated run.
    const auto perform = [this, socket, reply = std::move(held), close] {
        // The client may have gone away while the reply was delayed.
        if (!connections_.contains(socket) || socket->state() != QAbstractSocket::ConnectedState)
            return;
        switch (reply.kind) {
        case FakeHttpReply::Kind::respond:
            socket->write(serialize(reply));
            if (close) {
                socket->disconnectFromHost();
                return;
            }
            // Clearing busy and parsing at once answers any request that was pipelined behind this
            // one.
            connections_[socket].busy = false;
            processBuffered(socket);
            return;
        case FakeHttpReply::Kind::rawBytes:
            // disconnectFromHost waits for pending writes to flush, so the raw bytes reach the
            // client before the close.
            socket->write(reply.body);
            socket->disconnectFromHost();
            return;
        case FakeHttpReply::Kind::dropConnection:
            socket->disconnectFromHost();
            return;
        case FakeHttpReply::Kind::resetConnection: {
            // A zero linger time makes the close send RST instead of FIN.
            const linger noLinger{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                         sizeof(noLinger));
            // abort closes at once and discards any unwritten data.
            socket->abort();
            return;
        }
        // Busy stays set, so this connection takes no further requests until it is closed, for
        // example by closeAllConnections.
        case FakeHttpReply::Kind::never:
            return;
        case FakeHttpReply::Kind::stall:
            // Busy stays set here too, so the connection is stuck after the partial reply.
            socket->write(reply.body);
            return;
        case FakeHttpReply::Kind::streamed:
            stream(socket, reply, close);
            return;
        }
    };
    // The timer uses the socket as its context, so a delayed action is dropped if the socket is
    // deleted first.
    const auto afterDelay = [socket, perform, delay = reply.delay] {
        if (delay.count() > 0)
            QTimer::singleShot(delay, socket, perform);
        else
            perform();
    };
    // The single-shot connection also uses the socket as its context. An already-open gate acts at
    // once, so a test may open the gate before or after the request arrives.
    if (gate && !gate->isOpen())
        connect(gate.get(), &FakeHttpGate::opened, socket, afterDelay, Qt::SingleShotConnection);
    else
        afterDelay();
}

// Writes the head at once, then the body in 256 KiB pieces. Each bytesWritten signal tops up the
// queue until at least 1 MiB waits unsent, so at most about 1.25 MiB is ever buffered.
void FakeHttpServer::stream(QTcpSocket *socket, const FakeHttpReply &reply, bool close) {
    socket->write(serialize(reply));
    // Written a piece at a time while the socket drains, as a server streaming from disk would.
    static constexpr qint64 piece = 256 * 1024;
    static constexpr qint64 queued = 1024 * 1024;
    // Shared so the copies of writeMore held by the signal connection and the direct call use one
    // counter and one connection handle.
    auto sent = std::make_shared<qint64>(0);
    // Holds writeMore's own connection so that writeMore can disconnect itself when done or when
    // the client has gone.
    auto pump = std::make_shared<QMetaObject::Connection>();
    const auto writeMore = [this, socket, reply, close, sent, pump] {
        if (!connections_.contains(socket) || socket->state() != QAbstractSocket::ConnectedState) {
            QObject::disconnect(*pump);
            return;
        }
        while (*sent < reply.streamedSize && socket->bytesToWrite() < queued) {
            const qint64 size = std::min(piece, reply.streamedSize - *sent);
            QByteArray bytes(size, ' ');
            // Only the leading pieces overlap the start bytes: a 300 KiB start fills the whole
            // first piece and 44 KiB of the second, and the rest is spaces.
            if (*sent < reply.body.size()) {
                const qint64 fromStart = std::min(size, qint64(reply.body.size()) - *sent);
                bytes.replace(0, fromStart, reply.body.mid(*sent, fromStart));
            }
            // Frames each piece as a chunk with a hex size line; a 256 KiB piece gets the line
            // "40000".
            if (reply.chunked)
                bytes = QByteArray::number(size, 16) + "\r\n" + bytes + "\r\n";
            socket->write(bytes);
            *sent += size;
            // Counts body bytes only, not chunk framing, across all streamed replies.
            streamedBodyBytes_ += size;
        }
        // Not finished: the next bytesWritten resumes the loop.
        if (*sent < reply.streamedSize)
            return;
        // Disconnected before the final writes, so the bytesWritten of the terminator or a later
        // reply does not re-enter this lambda.
        QObject::disconnect(*pump);
        if (reply.chunked)
            socket->write("0\r\n\r\n");
        if (close) {
            socket->disconnectFromHost();
            return;
        }
        connections_[socket].busy = false;
        processBuffered(socket);
    };
    *pump = connect(socket, &QTcpSocket::bytesWritten, this, writeMore);
    // Starts the pump directly, without waiting for the head's bytesWritten signal.
    writeMore();
}

} // namespace kestrevale
