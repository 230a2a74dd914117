/*
 * Converts the Qt message to std::string, because std::runtime_error only takes standard strings.
 */
#include "platform/SecretStore.h"

namespace kestrevale {

SecretStoreError::SecretStoreError(const QString &message)
    : std::runtime_error(message.toStdString()) {}

} // namespace kestrevale
