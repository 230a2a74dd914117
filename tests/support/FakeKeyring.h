#pragma once

#include "platform/SecretStore.h"

#include <QHash>

#include <memory>

namespace kestrevale::testing {

// Stands in for the desktop keyring: works like one until told to refuse, then fails every call
// (or only removals) the way KeychainSecretStore reports a keyring that is missing or denies
// access.
class FakeKeyring final : public SecretStore {
public:
    FakeKeyring();

    // Another handle on the same keyring, as the next run of the app would open it.
    std::unique_ptr<FakeKeyring> reopened() const;

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray secret) override;
    QCoro::Task<> remove(QString key) override;

    void setRefusing(bool refusing) { state_->refusing = refusing; }
    void setRefusingRemovals(bool refusing) { state_->refusingRemovals = refusing; }
    const QHash<QString, QByteArray> &secrets() const { return state_->secrets; }
    int calls() const { return state_->calls; }
    int removals() const { return state_->removals; }

private:
    struct State {
        QHash<QString, QByteArray> secrets;
        bool refusing = false;
        bool refusingRemovals = false;
        int calls = 0;
        int removals = 0;
    };

    explicit FakeKeyring(std::shared_ptr<State> state);
    void check(bool removal = false);

    std::shared_ptr<State> state_;
};

} // namespace kestrevale::testing
