#include "platform/FallbackSecretStore.h"

namespace kestrevale {

QString FallbackSecretStore::unavailableNotice() {
    return QStringLiteral("No keyring is available, so sign-in will not be remembered after "
                          "Kestrevale quits.");
}

FallbackSecretStore::FallbackSecretStore(std::unique_ptr<SecretStore> keyring, QObject *parent)
    : QObject(parent), keyring_(std::move(keyring)) {}

FallbackSecretStore::~FallbackSecretStore() = default;

QString FallbackSecretStore::notice() const {
    return fellBack_ ? unavailableNotice() : QString();
}

void FallbackSecretStore::fallBack() {
    if (fellBack_)
        return;
    fellBack_ = true;
    emit noticeRaised(unavailableNotice());
}

QCoro::Task<std::optional<QByteArray>> FallbackSecretStore::read(QString key) {
    if (!fellBack_) {
        try {
            co_return co_await keyring_->read(key);
        } catch (const SecretStoreError &) {
            fallBack();
        }
    }
    co_return co_await memory_.read(key);
}

QCoro::Task<> FallbackSecretStore::write(QString key, QByteArray secret) {
    if (!fellBack_) {
        try {
            co_await keyring_->write(key, secret);
            co_return;
        } catch (const SecretStoreError &) {
            fallBack();
        }
    }
    co_await memory_.write(key, secret);
}

QCoro::Task<> FallbackSecretStore::remove(QString key) {
    // Once in memory, the keyring is left alone: it refused before and may hang again.
    if (!fellBack_) {
        try {
            co_await keyring_->remove(key);
            co_return;
        } catch (const SecretStoreError &) {
            fallBack();
        }
    }
    co_await memory_.remove(key);
}

} // namespace kestrevale
