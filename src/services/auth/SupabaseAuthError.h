#pragma once

#include <QString>

#include <stdexcept>

namespace kestrevale {

// A failure that the auth service reported (a status outside 200-299 with its error body) or
// that a sign-in callback carried. The message is the service's own text, meant for the user.
class SupabaseAuthError : public std::runtime_error {
public:
    SupabaseAuthError(int httpStatus, QString errorCode, QString message);

    // Reads an error reply in any of the service's shapes: {"code","message"} (API version
    // 2024-01-01, with the code also in the "x-sb-error-code" header), the older
    // {"code":<status>,"error_code","msg"} and the OAuth {"error","error_description"}.
    static SupabaseAuthError fromReply(int httpStatus, const QByteArray &body,
                                       const QByteArray &errorCodeHeader);

    // 0 when the failure did not come from an HTTP reply (a sign-in callback).
    int httpStatus() const { return httpStatus_; }
    // The machine-readable code such as "refresh_token_already_used"; empty when none was sent.
    const QString &errorCode() const { return errorCode_; }
    const QString &message() const { return message_; }

    // Codes after which the stored session is of no use any more.
    bool endsSession() const;

private:
    int httpStatus_;
    QString errorCode_;
    QString message_;
};

} // namespace kestrevale
