#include "platform/SingleInstanceHandoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>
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

const QString socketFileName = QStringLiteral("kestrevale-handoff");

// A real directory (lstat: a link does not count), owned by us, that no one else may enter.
bool isPrivateDirectory(const QString &path) {
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Where QLocalServer and QLocalSocket put a socket of this name.
QString directoryOf(const QString &socketName) {
    if (!socketName.contains(QLatin1Char('/')))
        return QDir::tempPath();
    return QFileInfo(socketName).absolutePath();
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
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateDirectory(runtime))
        return QDir(runtime).filePath(socketFileName);
    const QString own =
        QDir(QDir::tempPath()).filePath(QStringLiteral("kestrevale-%1").arg(::geteuid()));
    return QDir(own).filePath(socketFileName);
}

bool SingleInstanceHandoff::isPrivateSocketDirectory(const QString &socketName) {
    return isPrivateDirectory(directoryOf(socketName));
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

    // Made private from the start; one that already exists must have been made so.
    if (socketName_.contains(QLatin1Char('/')))
        ::mkdir(QFile::encodeName(directoryOf(socketName_)).constData(), 0700);
    if (!isPrivateSocketDirectory(socketName_))
        return false;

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
    // Whoever listens in a directory others can write to may not be us.
    if (!isPrivateSocketDirectory(socketName))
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
