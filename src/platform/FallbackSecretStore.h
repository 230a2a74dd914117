#pragma once

#include "platform/MemorySecretStore.h"

#include <QObject>

#include <memory>

class QSettings;

namespace kestrevale {

// Uses the keyring while it works. The first time it fails (missing, refusing or silent), the
// secrets live in memory for the rest of the run instead, and `notice` tells the user once that
// sign-in will not be remembered. Secrets never go to a plain-text file.
//
// A removal the keyring did not carry out (it refused, or was no longer asked) is remembered in
// the settings by the secret's key alone, so that a signed-out session cannot come back: until
// the keyring confirms the removal, that key reads as empty, and every later run asks the
// keyring again to remove it. Writing the key anew (a new sign-in) ends this.
class FallbackSecretStore final : public QObject, public SecretStore {
    Q_OBJECT

public:
    static QString unavailableNotice();
    // The settings entry listing the keys whose removal is pending.
    static QString pendingRemovalsSetting();

    // `settings` must outlive the store.
    FallbackSecretStore(std::unique_ptr<SecretStore> keyring, QSettings &settings,
                        QObject *parent = nullptr);
    ~FallbackSecretStore() override;

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray secret) override;
    QCoro::Task<> remove(QString key) override;

    bool usesKeyring() const { return !fellBack_; }
    // Whether the removal of `key` still waits for the keyring.
    bool isRemovalPending(const QString &key) const;
    // Empty while the keyring works; the notice once it stopped working.
    QString notice() const;

signals:
    // Emitted once, when the store falls back to memory.
    void noticeRaised(const QString &notice);

private:
    void fallBack();
    void setRemovalPending(const QString &key, bool pending);

    std::unique_ptr<SecretStore> keyring_;
    QSettings *settings_;
    MemorySecretStore memory_;
    bool fellBack_ = false;
};

} // namespace kestrevale
