/*
 * Keeps secrets in a QHash for the object's life. Each coroutine call finishes without suspending,
 * and value gives the same lookup synchronously.
 */
#include "platform/MemorySecretStore.h"

namespace kestrevale {

QCoro::Task<std::optional<QByteArray>> MemorySecretStore::read(QString key) {
    co_return value(key);
}

QCoro::Task<> MemorySecretStore::write(QString key, QByteArray secret) {
    // Writing an existing key replaces its secret.
    secrets_.insert(key, secret);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key) {
    // Removing an absent key changes nothing.
    secrets_.remove(key);
    co_return;
}

std::optional<QByteArray> MemorySecretStore::value(const QString &key) const {
    const auto found = secrets_.constFind(key);
    if (found == secrets_.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace kestrevale
