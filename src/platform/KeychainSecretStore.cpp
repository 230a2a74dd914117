/*
 * Puts the SecretStore calls onto QtKeychain jobs. Each call makes a job for the store's service,
 * sets its key, and waits on it through runJob with the store's timeout. No answer in time raises
 * the noAnswer error. Otherwise the job's error code decides between a result and a failure that
 * carries the keyring's own message.
 */
#include "platform/KeychainSecretStore.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace kestrevale {

namespace {

// Starts `job` and waits for it within `timeout`. The job deletes itself once it finishes, even
// when that happens after we stopped waiting.
QCoro::Task<bool> runJob(QKeychain::Job *job, std::chrono::milliseconds timeout) {
    // With auto-delete on, this code never deletes the job, so a job that finishes after the wait
    // has given up is not left to leak.
    job->setAutoDelete(true);
    // Turned off, so QtKeychain does not fall back to plain-text storage.
    job->setInsecureFallback(false);
    // The waiter is set up before start, so a finished signal emitted right away is still caught.
    auto finished = qCoro(job, &QKeychain::Job::finished, timeout);
    job->start();
    const auto result = co_await std::move(finished);
    // False only when the timeout passed before finished; the job's own error is read by the
    // caller afterwards.
    co_return result.has_value();
}

SecretStoreError failure(const char *action, QKeychain::Job *job) {
    return SecretStoreError(QStringLiteral("The keyring could not %1 the secret: %2")
                                .arg(QLatin1StringView(action), job->errorString()));
}

SecretStoreError noAnswer() {
    return SecretStoreError(QStringLiteral("The keyring did not answer."));
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout) {}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key) {
    auto *job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    if (!co_await runJob(job, timeout_))
        throw noAnswer();
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->binaryData();
    // A missing entry is not a failure: it reads as nothing stored.
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw failure("read", job);
    }
}

QCoro::Task<> KeychainSecretStore::write(QString key, QByteArray secret) {
    auto *job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setBinaryData(secret);
    if (!co_await runJob(job, timeout_))
        throw noAnswer();
    if (job->error() != QKeychain::NoError)
        throw failure("store", job);
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
    auto *job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    if (!co_await runJob(job, timeout_))
        throw noAnswer();
    // EntryNotFound counts as done, as SecretStore's contract says removing an empty key is no
    // failure.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure("remove", job);
}

} // namespace kestrevale
