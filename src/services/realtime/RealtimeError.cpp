/*
 * Builds the exception so that what() and message() carry the same text.
 */
#include "services/realtime/RealtimeError.h"

namespace kestrevale {

RealtimeError::RealtimeError(Kind kind, QString message)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(std::move(message)) {}

} // namespace kestrevale
