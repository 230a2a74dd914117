#pragma once

#include <QString>

#include <stdexcept>

namespace kestrevale {

// How a browser flow of NativeWebAuthenticationSession ended without a callback.
class WebAuthenticationSessionError : public std::runtime_error {
public:
    enum class Code {
        // The user cancelled (the sign-in screen's Cancel). Callers show their own text for it.
        canceledLogin,
        // No callback arrived within the session's time limit.
        timedOut,
    };

    explicit WebAuthenticationSessionError(Code code);

    Code code() const { return code_; }
    QString message() const;

private:
    Code code_;
};

} // namespace kestrevale
