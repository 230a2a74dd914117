#include "support/FakeKeyring.h"

namespace kestrevale::testing {

void FakeKeyring::check() {
    ++calls_;
    if (refusing_)
        throw SecretStoreError(
            QStringLiteral("The keyring could not read the secret: access denied"));
}

QCoro::Task<std::optional<QByteArray>> FakeKeyring::read(QString key) {
    check();
    const auto found = secrets_.constFind(key);
    if (found == secrets_.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> FakeKeyring::write(QString key, QByteArray secret) {
    check();
    secrets_.insert(key, secret);
    co_return;
}

QCoro::Task<> FakeKeyring::remove(QString key) {
    check();
    secrets_.remove(key);
    co_return;
}

} // namespace kestrevale::testing
