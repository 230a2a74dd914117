#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace kestrevale {

// Keeps one running instance per user. The desktop starts `kestrevale URL` for every link of our
// scheme; such a second instance hands the URL to the running one over a local socket and exits.
//
// Wire form: one message per connection, a 32-bit big-endian byte count followed by that many
// bytes of UTF-8 text. Oversize, empty, truncated, trailing or undecodable messages are dropped.
class SingleInstanceHandoff final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxMessageBytes = 8 * 1024;
    static constexpr std::chrono::milliseconds defaultMessageTimeout{std::chrono::seconds(5)};

    // A socket in the user's runtime directory when that is private (the user's own, closed to
    // everyone else), else in a directory of our own for this user under the temporary
    // directory, "kestrevale-<uid>", which listen() makes with mode 0700.
    static QString defaultSocketName();

    // Before it listens or connects, the handoff checks that the directory holding the socket
    // is a real directory (not a link) owned by this user and closed to group and others;
    // otherwise another local user could have made it, listen first and swallow every URL. A
    // bare socket name lives in the shared temporary directory and never passes.
    static bool isPrivateSocketDirectory(const QString &socketName);

    explicit SingleInstanceHandoff(QString socketName = defaultSocketName(),
                                   QObject *parent = nullptr);
    ~SingleInstanceHandoff() override;

    // Becomes the running instance, making the socket's directory (mode 0700) when it is
    // missing. False when another instance already listens on the socket (the caller should
    // hand its URL over and quit), when the directory is not private, or when the socket cannot
    // be made.
    bool listen();
    bool isListening() const;
    const QString &socketName() const { return socketName_; }

    // A sender that has not finished its message within this time is dropped.
    void setMessageTimeout(std::chrono::milliseconds timeout) { messageTimeout_ = timeout; }

    // Runs in the second instance before it quits: true once the whole message was sent to a
    // running instance. Blocks for at most about `timeout` per step. Sends nothing when the
    // socket's directory is not private.
    static bool handOff(const QString &socketName, const QString &url,
                        std::chrono::milliseconds timeout = std::chrono::seconds(2));

    // The bytes `handOff` sends for `url`.
    static QByteArray encodeMessage(const QString &url);

signals:
    void urlReceived(const QString &url);

private:
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QString socketName_;
    QLocalServer *server_ = nullptr;
    std::chrono::milliseconds messageTimeout_ = defaultMessageTimeout;
};

} // namespace kestrevale
