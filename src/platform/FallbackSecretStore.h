#pragma once

#include "platform/MemorySecretStore.h"

#include <QObject>

#include <memory>

namespace kestrevale {

// Uses the keyring while it works. The first time it fails (missing, refusing or silent), the
// secrets live in memory for the rest of the run instead, and `notice` tells the user once that
// sign-in will not be remembered. Secrets never go to a plain-text file.
class FallbackSecretStore final : public QObject, public SecretStore {
    Q_OBJECT

public:
    static QString unavailableNotice();

    explicit FallbackSecretStore(std::unique_ptr<SecretStore> keyring, QObject *parent = nullptr);
    ~FallbackSecretStore() override;

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray secret) override;
    QCoro::Task<> remove(QString key) override;

    bool usesKeyring() const { return !fellBack_; }
    // Empty while the keyring works; the notice once it stopped working.
    QString notice() const;

signals:
    // Emitted once, when the store falls back to memory.
    void noticeRaised(const QString &notice);

private:
    void fallBack();

    std::unique_ptr<SecretStore> keyring_;
    MemorySecretStore memory_;
    bool fellBack_ = false;
};

} // namespace kestrevale
