#pragma once

#include <QString>

#include <stdexcept>

namespace kestrevale {

// Why the realtime client could not subscribe a channel. It reaches callers unchanged, as the
// failures of any backend library do.
class RealtimeError : public std::runtime_error {
public:
    enum class Kind {
        // The server answered the join with an error; `message` is the server's reason.
        joinRefused,
        // No answer (or no connection) within the time-out, on every attempt.
        timedOut,
        // The channel was removed, or the client went away, while the join was under way.
        channelRemoved,
        // The backend URL gives no WebSocket address (a scheme other than http(s) or ws(s)).
        invalidEndpoint,
    };

    RealtimeError(Kind kind, QString message);

    Kind kind() const { return kind_; }
    const QString &message() const { return message_; }

private:
    Kind kind_;
    QString message_;
};

} // namespace kestrevale
