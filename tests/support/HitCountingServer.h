#pragma once

#include <QTcpServer>
#include <QUrl>

namespace kestrevale {

// A TCP listener on 127.0.0.1 (port chosen by the OS) that answers nothing and only counts the
// connections made to it, for tests proving that code never reached out to a server.
class HitCountingServer : public QTcpServer {
public:
    HitCountingServer();

    int hits() const { return hits_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString &path = QString()) const;

private:
    int hits_ = 0;
};

} // namespace kestrevale
