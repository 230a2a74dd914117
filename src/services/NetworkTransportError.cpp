/*
 * Builds NetworkTransportError values. Qt's code and text are kept, and the text also goes to
 * std::runtime_error as UTF-8, so what() reads the same as errorString().
 */
#include "services/NetworkTransportError.h"

namespace kestrevale {

NetworkTransportError::NetworkTransportError(QNetworkReply::NetworkError code, QString errorString)
    : std::runtime_error(errorString.toStdString()), code_(code),
      errorString_(std::move(errorString)) {}

NetworkTransportError NetworkTransportError::fromReply(const QNetworkReply &reply) {
    return NetworkTransportError(reply.error(), reply.errorString());
}

NetworkTransportError NetworkTransportError::cancelled() {
    return NetworkTransportError(QNetworkReply::OperationCanceledError,
                                 QStringLiteral("Operation canceled"));
}

} // namespace kestrevale
