#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kestrevale {

// An error reply of the backend's REST gateway: its status and, when the body is the gateway's
// error object, the code, message, details and hint it carries. Its text is the gateway's
// message, else the body's own text, else "Request failed."; a text that is no short plain line
// (an HTML page, a dump) reads "The server answered <status>.".
class PostgrestError : public std::runtime_error {
public:
    PostgrestError(int status, std::optional<QString> code, QString message,
                   std::optional<QString> details, std::optional<QString> hint);

    // Reads the gateway's error object from an error reply's body; any other body (HTML of a
    // proxy, plain text, nothing) becomes the message as it stands.
    static PostgrestError fromReply(int status, const QByteArray &body,
                                    const QString &contentType = {});

    int status() const { return status_; }
    // A PostgreSQL SQLSTATE ("23505") or the gateway's own ("PGRST301").
    const std::optional<QString> &code() const { return code_; }
    const QString &message() const { return message_; }
    const std::optional<QString> &details() const { return details_; }
    const std::optional<QString> &hint() const { return hint_; }

private:
    int status_;
    std::optional<QString> code_;
    QString message_;
    std::optional<QString> details_;
    std::optional<QString> hint_;
};

} // namespace kestrevale
