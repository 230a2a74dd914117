#include "platform/SingleInstanceHandoff.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

namespace kestrevale {

namespace {

constexpr qsizetype headerBytes = 4;
const char *const bufferProperty = "kestrevaleHandoffBuffer";

// URLs never hold control characters; a message that does is not one of ours.
bool isPlausibleUrlText(const QString &text) {
    for (const QChar character : text) {
        if (character.unicode() < 0x20 || character.unicode() == 0x7f)
            return false;
    }
    return !text.isEmpty();
}

std::optional<QString> decodeUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString SingleInstanceHandoff::defaultSocketName() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("kestrevale-handoff"));
    return QStringLiteral("kestrevale-handoff-%1").arg(::getuid());
}

SingleInstanceHandoff::SingleInstanceHandoff(QString socketName, QObject *parent)
    : QObject(parent), socketName_(std::move(socketName)) {}

SingleInstanceHandoff::~SingleInstanceHandoff() = default;

bool SingleInstanceHandoff::isListening() const {
    return server_ && server_->isListening();
}

bool SingleInstanceHandoff::listen() {
    if (isListening())
        return true;

    {
        QLocalSocket probe;
        probe.connectToServer(socketName_);
        if (probe.waitForConnected(500))
            return false;
    }

    // Nobody answers, so a socket file left behind by a crashed instance is stale.
    QLocalServer::removeServer(socketName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketName_)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceHandoff::acceptConnections);
    return true;
}

void SingleInstanceHandoff::acceptConnections() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
        deadline->start(messageTimeout_);
        readFrom(socket);
    }
}

void SingleInstanceHandoff::readFrom(QLocalSocket *socket) {
    QByteArray buffer = socket->property(bufferProperty).toByteArray();
    buffer += socket->readAll();

    const auto drop = [socket] {
        socket->setProperty(bufferProperty, QVariant());
        socket->abort();
    };

    if (buffer.size() < headerBytes) {
        socket->setProperty(bufferProperty, buffer);
        return;
    }
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length == 0 || length > quint32(maxMessageBytes)) {
        drop();
        return;
    }
    const qsizetype total = headerBytes + qsizetype(length);
    if (buffer.size() < total) {
        socket->setProperty(bufferProperty, buffer);
        return;
    }
    if (buffer.size() > total) {
        drop();
        return;
    }

    const auto text = decodeUtf8(buffer.mid(headerBytes));
    // The message is complete: whatever it held, this connection has nothing more to say.
    drop();
    if (text && isPlausibleUrlText(*text))
        emit urlReceived(*text);
}

QByteArray SingleInstanceHandoff::encodeMessage(const QString &url) {
    const QByteArray text = url.toUtf8();
    QByteArray message(headerBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(text.size()), message.data());
    return message + text;
}

bool SingleInstanceHandoff::handOff(const QString &socketName, const QString &url,
                                    std::chrono::milliseconds timeout) {
    const QByteArray message = encodeMessage(url);
    if (message.size() - headerBytes > maxMessageBytes)
        return false;

    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(int(timeout.count())))
        return false;
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(timeout.count())))
            return false;
    }
    // The running instance closes the connection once it has read the whole message; waiting
    // for that keeps this process alive until the bytes are surely out of its hands.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(timeout.count()));
    return true;
}

} // namespace kestrevale
