/*
 * Turns the auth service's error replies into SupabaseAuthError values and decides which error
 * codes leave the stored session of no further use.
 */
#include "services/auth/SupabaseAuthError.h"

#include "services/ServerErrorText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace kestrevale {

SupabaseAuthError::SupabaseAuthError(int httpStatus, QString errorCode, QString message)
    : std::runtime_error(message.toStdString()), httpStatus_(httpStatus),
      errorCode_(std::move(errorCode)), message_(std::move(message)) {}

SupabaseAuthError SupabaseAuthError::fromReply(int httpStatus, const QByteArray &body,
                                               const QByteArray &errorCodeHeader) {
    // A body that is not a JSON object yields an empty object, so every lookup below comes back
    // empty and the fallbacks apply.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const auto text = [&object](const char *key) {
        const QJsonValue value = object.value(QLatin1StringView(key));
        return value.isString() ? value.toString() : QString();
    };

    // The header's code wins; otherwise the first non-empty string among error_code, code and
    // error is used. A numeric "code" (the older shape's status) is skipped because text() keeps
    // only strings.
    QString code = QString::fromUtf8(errorCodeHeader);
    for (const char *key : {"error_code", "code", "error"}) {
        if (code.isEmpty())
            code = text(key);
    }

    QString message;
    for (const char *key : {"msg", "message", "error_description", "error"}) {
        if (message.isEmpty())
            message = text(key);
    }
    // With no text at all, the status alone makes the message, e.g. 502 gives "The sign-in service
    // failed with status 502."
    if (message.isEmpty())
        message = QStringLiteral("The sign-in service failed with status %1.").arg(httpStatus);
    else
        message = plainServerErrorText(httpStatus, message);
    return SupabaseAuthError(httpStatus, code, message);
}

bool SupabaseAuthError::endsSession() const {
    static const QStringList codes{
        QStringLiteral("session_not_found"),
        QStringLiteral("session_expired"),
        QStringLiteral("refresh_token_not_found"),
        QStringLiteral("refresh_token_already_used"),
    };
    // An exact, case-sensitive match against the four codes; an empty code never matches.
    return codes.contains(errorCode_);
}

} // namespace kestrevale
