#pragma once

#include "platform/SecretStore.h"

#include <QHash>

namespace kestrevale::testing {

// Stands in for the desktop keyring: works like one until told to refuse, then fails every call
// the way KeychainSecretStore reports a keyring that is missing or denies access.
class FakeKeyring final : public SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray secret) override;
    QCoro::Task<> remove(QString key) override;

    void setRefusing(bool refusing) { refusing_ = refusing; }
    const QHash<QString, QByteArray> &secrets() const { return secrets_; }
    int calls() const { return calls_; }

private:
    void check();

    QHash<QString, QByteArray> secrets_;
    bool refusing_ = false;
    int calls_ = 0;
};

} // namespace kestrevale::testing
