/*
 * Keeps secrets in a hash inside a State shared by shared_ptr, so handles from reopened() see the
 * same secrets, switches and counters. Every call passes through check(), which counts it and
 * throws SecretStoreError while refusing is set (or, for removals, refusingRemovals).
 */
#include "support/FakeKeyring.h"

namespace kestrevale::testing {

FakeKeyring::FakeKeyring() : state_(std::make_shared<State>()) {}

FakeKeyring::FakeKeyring(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<FakeKeyring> FakeKeyring::reopened() const {
    return std::unique_ptr<FakeKeyring>(new FakeKeyring(state_));
}

void FakeKeyring::check(bool removal) {
    ++state_->calls;
    if (removal)
        ++state_->removals;
    // Counting comes before the refusal, so refused calls still show in calls() and removals().
    if (state_->refusing || (removal && state_->refusingRemovals))
        throw SecretStoreError(
            QStringLiteral("The keyring could not read the secret: access denied"));
}

QCoro::Task<std::optional<QByteArray>> FakeKeyring::read(QString key) {
    check();
    const auto found = state_->secrets.constFind(key);
    if (found == state_->secrets.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> FakeKeyring::write(QString key, QByteArray secret) {
    check();
    state_->secrets.insert(key, secret);
    co_return;
}

QCoro::Task<> FakeKeyring::remove(QString key) {
    check(true);
    state_->secrets.remove(key);
    co_return;
}

} // namespace kestrevale::testing
