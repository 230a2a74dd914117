#pragma once

#include <QString>

#include <exception>
#include <string>

namespace kestrevale {

// The one error type our own code raises. Failures of the network stack and of JSON decoding
// pass through the services as their own types; `describe` turns any of them into the text the
// status line shows.
class DesktopError : public std::exception {
public:
    enum class Kind { missingConfiguration, requestFailed, invalidResponse, noSession };

    static DesktopError missingConfiguration(QString message);
    static DesktopError requestFailed(QString message);
    // A request the server answered with an error status.
    static DesktopError requestFailed(QString message, int httpStatus);
    static DesktopError invalidResponse();
    static DesktopError noSession();

    Kind kind() const { return kind_; }
    // The payload of missingConfiguration and requestFailed; empty for the other two.
    const QString &message() const { return message_; }
    // The error status the server answered with; 0 when the failure carries none.
    int httpStatus() const { return httpStatus_; }

    // The text a user sees: the message unchanged (an empty message stays empty), or the fixed
    // text of the cases without one.
    QString errorDescription() const;

    // errorDescription() in UTF-8.
    const char *what() const noexcept override { return what_.c_str(); }

    bool operator==(const DesktopError &other) const {
        return kind_ == other.kind_ && message_ == other.message_;
    }

private:
    DesktopError(Kind kind, QString message);

    Kind kind_;
    QString message_;
    int httpStatus_ = 0;
    std::string what_;
};

// The user-facing description of any failure a service call can throw: a DesktopError's text
// ("Request failed." when that is blank), the network's common failures in plain words and the
// rarer ones as Qt words them, the decoder's message naming the key, and for anything else the
// exception's what() read as UTF-8. Much of it is a server's text, so it comes as a name would:
// one plain run (see plainName), which a text that places it among words of its own isolates.
QString describe(const std::exception &error);

} // namespace kestrevale
