#include "platform/FallbackSecretStore.h"

#include <QSettings>

namespace kestrevale {

QString FallbackSecretStore::unavailableNotice() {
    return QStringLiteral("No keyring is available, so sign-in will not be remembered after "
                          "Kestrevale quits.");
}

QString FallbackSecretStore::pendingRemovalsSetting() {
    return QStringLiteral("keyring/pendingRemovals");
}

FallbackSecretStore::FallbackSecretStore(std::unique_ptr<SecretStore> keyring, QSettings &settings,
                                         QObject *parent)
    : QObject(parent), keyring_(std::move(keyring)), settings_(&settings) {}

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

bool FallbackSecretStore::isRemovalPending(const QString &key) const {
    return settings_->value(pendingRemovalsSetting()).toStringList().contains(key);
}

void FallbackSecretStore::setRemovalPending(const QString &key, bool pending) {
    QStringList keys = settings_->value(pendingRemovalsSetting()).toStringList();
    if (keys.contains(key) == pending)
        return;
    if (pending)
        keys.append(key);
    else
        keys.removeAll(key);
    if (keys.isEmpty())
        settings_->remove(pendingRemovalsSetting());
    else
        settings_->setValue(pendingRemovalsSetting(), keys);
    // Written at once: a crash before the next start must not bring the session back.
    settings_->sync();
}

QCoro::Task<std::optional<QByteArray>> FallbackSecretStore::read(QString key) {
    if (isRemovalPending(key)) {
        // What the keyring holds under this key was removed by the user; never hand it out.
        if (!fellBack_) {
            try {
                co_await keyring_->remove(key);
                setRemovalPending(key, false);
                co_return std::nullopt;
            } catch (const SecretStoreError &) {
                fallBack();
            }
        }
        co_return co_await memory_.read(key);
    }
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
            // The keyring now holds the new secret in place of the one it kept.
            setRemovalPending(key, false);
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
            setRemovalPending(key, false);
            co_return;
        } catch (const SecretStoreError &) {
            fallBack();
        }
    }
    setRemovalPending(key, true);
    co_await memory_.remove(key);
}

} // namespace kestrevale
