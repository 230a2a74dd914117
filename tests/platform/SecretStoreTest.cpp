#include "platform/FallbackSecretStore.h"
#include "platform/KeychainSecretStore.h"
#include "support/AwaitTask.h"
#include "support/EnvironmentOverride.h"
#include "support/FakeKeyring.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrevale;
using kestrevale::testing::EnvironmentOverride;
using kestrevale::testing::FakeKeyring;

namespace secret_store_test {

const QString sessionKey = QStringLiteral("com.kestrevale.macos.supabase");

// The settings of one run of the app, in a file of this test that the next run opens again.
class SettingsFile {
public:
    SettingsFile() { EXPECT_TRUE(directory_.isValid()); }
    std::unique_ptr<QSettings> open() const {
        return std::make_unique<QSettings>(directory_.filePath(QStringLiteral("settings.ini")),
                                           QSettings::IniFormat);
    }

private:
    QTemporaryDir directory_;
};

// For the tests that are not about the settings.
struct ScratchSettings {
    SettingsFile file;
    std::unique_ptr<QSettings> settings = file.open();
};

TEST(FallbackSecretStore, UsesTheKeyringWhileItWorks) {
    auto keyring = std::make_unique<FakeKeyring>();
    FakeKeyring *fake = keyring.get();
    ScratchSettings scratch;
    FallbackSecretStore store(std::move(keyring), *scratch.settings);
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
    ScratchSettings scratch;
    FallbackSecretStore store(std::move(keyring), *scratch.settings);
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
    ScratchSettings scratch;
    FallbackSecretStore store(std::move(keyring), *scratch.settings);

    awaitTask(store.write(sessionKey, "first"));
    fake->setRefusing(true);
    awaitTask(store.write(sessionKey, "second"));

    EXPECT_FALSE(store.usesKeyring());
    EXPECT_EQ(awaitTask(store.read(sessionKey)), QByteArray("second"));
}

TEST(FallbackSecretStore, ARemovalTheKeyringRefusedHoldsInLaterRunsUntilItIsDone) {
    FakeKeyring keyring;
    SettingsFile settingsFile;
    {
        // Signed in, then signed out while the keyring refuses to delete anything.
        const auto settings = settingsFile.open();
        FallbackSecretStore store(keyring.reopened(), *settings);
        awaitTask(store.write(sessionKey, "session"));
        keyring.setRefusingRemovals(true);
        awaitTask(store.remove(sessionKey));
        EXPECT_FALSE(awaitTask(store.read(sessionKey)).has_value());
        EXPECT_TRUE(keyring.secrets().contains(sessionKey));
    }
    {
        // The next start reads nothing although the keyring still holds the session, and asks
        // it again to delete it.
        const auto settings = settingsFile.open();
        FallbackSecretStore store(keyring.reopened(), *settings);
        const int removals = keyring.removals();
        EXPECT_FALSE(awaitTask(store.read(sessionKey)).has_value());
        EXPECT_EQ(keyring.removals(), removals + 1);
        EXPECT_TRUE(store.isRemovalPending(sessionKey));
        EXPECT_TRUE(keyring.secrets().contains(sessionKey));
    }
    keyring.setRefusingRemovals(false);
    {
        const auto settings = settingsFile.open();
        FallbackSecretStore store(keyring.reopened(), *settings);
        EXPECT_FALSE(awaitTask(store.read(sessionKey)).has_value());
        EXPECT_FALSE(keyring.secrets().contains(sessionKey));
        EXPECT_FALSE(store.isRemovalPending(sessionKey));
        EXPECT_TRUE(store.usesKeyring());
        // Done: the key works as any other from now on.
        awaitTask(store.write(sessionKey, "next session"));
        EXPECT_EQ(awaitTask(store.read(sessionKey)), QByteArray("next session"));
    }
    EXPECT_FALSE(settingsFile.open()->contains(FallbackSecretStore::pendingRemovalsSetting()));
}

TEST(FallbackSecretStore, ARunThatStillCannotRemoveKeepsANewSignInInMemory) {
    FakeKeyring keyring;
    keyring.setRefusingRemovals(true);
    SettingsFile settingsFile;
    {
        const auto settings = settingsFile.open();
        FallbackSecretStore store(keyring.reopened(), *settings);
        awaitTask(store.write(sessionKey, "old session"));
        awaitTask(store.remove(sessionKey));
    }
    const auto settings = settingsFile.open();
    FallbackSecretStore store(keyring.reopened(), *settings);
    EXPECT_FALSE(awaitTask(store.read(sessionKey)).has_value());
    // The keyring refused again, so this run keeps its secrets in memory; a new sign-in works
    // for the run, and the old session stays marked for removal.
    EXPECT_FALSE(store.usesKeyring());
    awaitTask(store.write(sessionKey, "new session"));
    EXPECT_EQ(awaitTask(store.read(sessionKey)), QByteArray("new session"));
    EXPECT_EQ(keyring.secrets().value(sessionKey), QByteArray("old session"));
    EXPECT_TRUE(store.isRemovalPending(sessionKey));
}

// The real keyring library, with no session bus to reach: it must refuse rather than fall back
// to a file of its own, and the fallback store must then keep the secret in memory.
TEST(KeychainSecretStore, RefusesWithoutAKeyringAndNeverWritesAFile) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const EnvironmentOverride bus("DBUS_SESSION_BUS_ADDRESS",
                                  QStringLiteral("unix:path=%1/no-bus").arg(home.path()).toUtf8());
    const EnvironmentOverride homeDir("HOME", home.path().toUtf8());
    const EnvironmentOverride config("XDG_CONFIG_HOME",
                                     home.filePath(QStringLiteral("config")).toUtf8());
    const EnvironmentOverride data("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());

    KeychainSecretStore keychain(QStringLiteral("com.kestrevale.tests"), std::chrono::seconds(10));
    EXPECT_THROW(awaitTask(keychain.write(sessionKey, "secret")), SecretStoreError);

    ScratchSettings scratch;
    FallbackSecretStore store(std::make_unique<KeychainSecretStore>(
                                  QStringLiteral("com.kestrevale.tests"), std::chrono::seconds(10)),
                              *scratch.settings);
    awaitTask(store.write(sessionKey, "secret"));
    EXPECT_FALSE(store.usesKeyring());
    EXPECT_EQ(awaitTask(store.read(sessionKey)), QByteArray("secret"));

    const auto leftovers =
        QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();
}

} // namespace secret_store_test
