#include "platform/FallbackSecretStore.h"
#include "platform/KeychainSecretStore.h"
#include "support/AwaitTask.h"
#include "support/FakeKeyring.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrevale;
using kestrevale::testing::FakeKeyring;

namespace {

const QString sessionKey = QStringLiteral("com.kestrevale.macos.supabase");

class EnvironmentOverride {
public:
    EnvironmentOverride(const char *name, const QString &value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
        qputenv(name, value.toUtf8());
    }
    ~EnvironmentOverride() {
        if (wasSet_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool wasSet_;
    QByteArray previous_;
};

TEST(FallbackSecretStore, UsesTheKeyringWhileItWorks) {
    auto keyring = std::make_unique<FakeKeyring>();
    FakeKeyring *fake = keyring.get();
    FallbackSecretStore store(std::move(keyring));
    QSignalSpy notices(&store, &FallbackSecretStore::noticeRaised);

    awaitTask(store.write(sessionKey, "secret"));
    EXPECT_EQ(fake->secrets().value(sessionKey), QByteArray("secret"));
    EXPECT_EQ(awaitTask(store.read(sessionKey)), QByteArray("secret"));
    awaitTask(store.remove(sessionKey));
    EXPECT_FALSE(awaitTask(store.read(sessionKey)).has_value());

    EXPECT_TRUE(store.usesKeyring());
    EXPECT_TRUE(store.notice().isEmpty());
    EXPECT_EQ(notices.count(), 0);
}

TEST(FallbackSecretStore, KeepsSecretsInMemoryWhenTheKeyringRefusesAndSaysSoOnce) {
    auto keyring = std::make_unique<FakeKeyring>();
    FakeKeyring *fake = keyring.get();
    fake->setRefusing(true);
    FallbackSecretStore store(std::move(keyring));
    QSignalSpy notices(&store, &FallbackSecretStore::noticeRaised);

    awaitTask(store.write(sessionKey, "secret"));
    EXPECT_EQ(awaitTask(store.read(sessionKey)), QByteArray("secret"));
    awaitTask(store.write(sessionKey + QStringLiteral("-code-verifier"), "verifier"));

    EXPECT_FALSE(store.usesKeyring());
    EXPECT_EQ(store.notice(), FallbackSecretStore::unavailableNotice());
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), FallbackSecretStore::unavailableNotice());
    // After the first refusal the keyring is not asked again.
    EXPECT_EQ(fake->calls(), 1);
    EXPECT_TRUE(fake->secrets().isEmpty());

    awaitTask(store.remove(sessionKey));
    EXPECT_FALSE(awaitTask(store.read(sessionKey)).has_value());
}

TEST(FallbackSecretStore, FallsBackWhenTheKeyringFailsMidRun) {
    auto keyring = std::make_unique<FakeKeyring>();
    FakeKeyring *fake = keyring.get();
    FallbackSecretStore store(std::move(keyring));

    awaitTask(store.write(sessionKey, "first"));
    fake->setRefusing(true);
    awaitTask(store.write(sessionKey, "second"));

    EXPECT_FALSE(store.usesKeyring());
    EXPECT_EQ(awaitTask(store.read(sessionKey)), QByteArray("second"));
}

// The real keyring library, with no session bus to reach: it must refuse rather than fall back
// to a file of its own, and the fallback store must then keep the secret in memory.
TEST(KeychainSecretStore, RefusesWithoutAKeyringAndNeverWritesAFile) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const EnvironmentOverride bus("DBUS_SESSION_BUS_ADDRESS",
                                  QStringLiteral("unix:path=%1/no-bus").arg(home.path()));
    const EnvironmentOverride homeDir("HOME", home.path());
    const EnvironmentOverride config("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
    const EnvironmentOverride data("XDG_DATA_HOME", home.filePath(QStringLiteral("data")));

    KeychainSecretStore keychain(QStringLiteral("com.kestrevale.tests"), std::chrono::seconds(10));
    EXPECT_THROW(awaitTask(keychain.write(sessionKey, "secret")), SecretStoreError);

    FallbackSecretStore store(std::make_unique<KeychainSecretStore>(
        QStringLiteral("com.kestrevale.tests"), std::chrono::seconds(10)));
    awaitTask(store.write(sessionKey, "secret"));
    EXPECT_FALSE(store.usesKeyring());
    EXPECT_EQ(awaitTask(store.read(sessionKey)), QByteArray("secret"));

    const auto leftovers =
        QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();
}

} // namespace
