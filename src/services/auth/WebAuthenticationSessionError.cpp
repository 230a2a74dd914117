/*
 * Maps each error code to one fixed sentence, which becomes both the runtime_error's what() text
 * and the result of message(), so the two always agree.
 */
#include "services/auth/WebAuthenticationSessionError.h"

namespace kestrevale {

namespace {

// A value outside the two enumerators falls past the switch and yields an empty string.
QString describeCode(WebAuthenticationSessionError::Code code) {
    switch (code) {
    case WebAuthenticationSessionError::Code::canceledLogin:
        return QStringLiteral("The sign-in was cancelled.");
    case WebAuthenticationSessionError::Code::timedOut:
        return QStringLiteral("The browser did not return to Kestrevale in time.");
    }
    return QString();
}

} // namespace

WebAuthenticationSessionError::WebAuthenticationSessionError(Code code)
    : std::runtime_error(describeCode(code).toStdString()), code_(code) {}

QString WebAuthenticationSessionError::message() const {
    return describeCode(code_);
}

} // namespace kestrevale
