#pragma once

#include "platform/SecretStore.h"

#include <chrono>

namespace kestrevale {

// The desktop keyring (Secret Service or KWallet) through QtKeychain. Never falls back to a
// plain-text file: a keyring that is missing, refuses or does not answer in time raises
// SecretStoreError, and FallbackSecretStore decides what to do about it.
class KeychainSecretStore final : public SecretStore {
public:
    // A locked keyring may prompt for its password, so the wait is generous; it is bounded
    // so that a keyring that never answers cannot hold up sign-in for ever.
    static constexpr std::chrono::milliseconds defaultTimeout{std::chrono::seconds(30)};

    explicit KeychainSecretStore(QString service,
                                 std::chrono::milliseconds timeout = defaultTimeout);

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray secret) override;
    QCoro::Task<> remove(QString key) override;

    const QString &service() const { return service_; }

private:
    QString service_;
    std::chrono::milliseconds timeout_;
};

} // namespace kestrevale
