#pragma once

#include "platform/SecretStore.h"

#include <QHash>

namespace kestrevale {

// Keeps secrets for the life of the object only: the store of a run without a keyring, and of
// tests.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray secret) override;
    QCoro::Task<> remove(QString key) override;

    // Synchronous view for code that already runs without a keyring.
    std::optional<QByteArray> value(const QString &key) const;
    bool contains(const QString &key) const { return secrets_.contains(key); }

private:
    QHash<QString, QByteArray> secrets_;
};

} // namespace kestrevale
