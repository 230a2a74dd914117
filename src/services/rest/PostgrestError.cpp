/*
 * Turns a failed reply into a PostgrestError: fromReply takes the gateway's JSON error object when
 * the body is one with a string message, and otherwise uses the body's own text. Either way the
 * message passes through plainServerErrorText with the status, and for the raw-body case the
 * content type as well.
 */
#include "services/rest/PostgrestError.h"

#include "services/ServerErrorText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace kestrevale {

namespace {

// The gateway sends details and hint as text, but a function's RAISE can put anything there.
std::optional<QString> textOf(const QJsonValue &value) {
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // Numbers and booleans become their text; e.g. the number 42 gives "42".
    return value.toVariant().toString();
}

QString bodyText(const QByteArray &body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    // A body that is not valid UTF-8, or that holds only whitespace, gives the generic text
    // instead.
    if (decoder.hasError() || text.trimmed().isEmpty())
        return QStringLiteral("Request failed.");
    return text;
}

} // namespace

PostgrestError::PostgrestError(int status, std::optional<QString> code, QString message,
                               std::optional<QString> details, std::optional<QString> hint)
    : std::runtime_error(message.toStdString()), status_(status), code_(std::move(code)),
      message_(std::move(message)), details_(std::move(details)), hint_(std::move(hint)) {}

PostgrestError PostgrestError::fromReply(int status, const QByteArray &body,
                                         const QString &contentType) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue message = object.value(QStringLiteral("message"));
        // A JSON object without a string message, such as a proxy's own JSON, falls through to the
        // raw body, and code, details and hint are then left empty.
        if (message.isString()) {
            return PostgrestError(status, textOf(object.value(QStringLiteral("code"))),
                                  plainServerErrorText(status, message.toString()),
                                  textOf(object.value(QStringLiteral("details"))),
                                  textOf(object.value(QStringLiteral("hint"))));
        }
    }
    return PostgrestError(status, std::nullopt,
                          plainServerErrorText(status, bodyText(body), contentType), std::nullopt,
                          std::nullopt);
}

} // namespace kestrevale
