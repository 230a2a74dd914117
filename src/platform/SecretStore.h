#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace kestrevale {

// Raised when a secret store cannot read, write or remove a secret. The message is meant for a
// log or a status line and never holds the secret itself.
class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(const QString &message);
};

// Where the auth session and the sign-in's code verifier are kept between runs. Every call is
// asynchronous because the desktop keyring answers over D-Bus and may prompt the user.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Nothing when no secret is stored under `key`.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QByteArray secret) = 0;
    // Removing a key that holds nothing is no failure.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace kestrevale
