#include "core/storage/plugin_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "plugins/secure_store/linux_secure_store_component.h"
#include "plugins/secure_store/secret_service_key_keeper.h"
#include "tests/core/state/state_harness.h"
#include "tests/support/keyring_session.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::ChildSession;
using test::StateHarness;

// The store's file and whatever SQLite keeps beside it.
QByteArray filesAt(const QString& path)
{
    QByteArray bytes;
    for (const QString& name : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-journal")}) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly)) {
            bytes += file.readAll();
        }
    }
    return bytes;
}

struct KeyringState {
    explicit KeyringState(const QString& folder)
        : path(folder + QStringLiteral("/") + LinuxSecureStoreComponent::kFileName),
          component(std::make_unique<LinuxSecureStoreComponent>(
              QStringLiteral("test.secure_store"), path,
              std::make_unique<secure_store::SecretServiceKeyKeeper>(secure_store::SecretServiceOptions{
                  .callTimeout = std::chrono::milliseconds(5000), .unlockTimeout = std::chrono::milliseconds(5000)}))),
          secure(std::make_shared<PluginSecureStore>(component.get()))
    {
    }

    QString path;
    std::unique_ptr<LinuxSecureStoreComponent> component;
    std::shared_ptr<PluginSecureStore> secure;
};

TEST(KeyringSession, ALegacyTokenMovesIntoTheKeyringStoreAndLeavesThePreferences)
{
    VESK_RUN_IN_CHILD_SESSION(ChildSession::UnlockedKeyring);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString token = QStringLiteral("legacy-token-7f3a9c1e2b");
    {
        KeyringState keyring(dir.path());
        auto preferences = std::make_shared<InMemoryPreferencesStore>();
        preferences->setString(QStringLiteral("tolvane_token"), QStringLiteral("  ") + token + QStringLiteral(" "));
        preferences->setString(QStringLiteral("tolvane_session_id"), QStringLiteral("legacy-session-55aa"));
        StateHarness h(StateHarness::Options{.secureStore = keyring.secure, .preferencesStore = preferences});
        h->setUpdateRequired(true); // no refresh: no service in this test
        blockingWait(h->load());
        EXPECT_EQ(h->token(), token);
        EXPECT_EQ(h->sessionId(), QStringLiteral("legacy-session-55aa"));
        EXPECT_FALSE(h->secureStorageUnavailable());
        EXPECT_FALSE(preferences->contains(QStringLiteral("tolvane_token")));
        EXPECT_FALSE(preferences->contains(QStringLiteral("tolvane_session_id")));
        EXPECT_EQ(blockingWait(keyring.secure->read(QStringLiteral("tolvane_token"))), token);
    }
    // Another process start reads it back from the keyring-protected file.
    KeyringState again(dir.path());
    EXPECT_EQ(blockingWait(again.secure->read(QStringLiteral("tolvane_token"))), token);
    again.component.reset();
    const QByteArray bytes = filesAt(again.path);
    ASSERT_FALSE(bytes.isEmpty());
    for (const QString& secret : {token, QStringLiteral("legacy-session-55aa")}) {
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString();
        EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)));
    }
}

TEST(KeyringSession, WithoutASessionBusTheStateIsSignedOutWithTheUnavailableFlag)
{
    VESK_RUN_IN_CHILD_SESSION(ChildSession::NoSessionBus);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KeyringState keyring(dir.path());
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    preferences->setString(QStringLiteral("tolvane_token"), QStringLiteral("legacy-token"));
    StateHarness h(StateHarness::Options{.secureStore = keyring.secure, .preferencesStore = preferences});
    blockingWait(h->load());
    EXPECT_FALSE(h->loading());
    EXPECT_FALSE(h->isAuthenticated());
    EXPECT_TRUE(h->secureStorageUnavailable());
    EXPECT_TRUE(h->passcode().storageUnavailable);
    EXPECT_FALSE(h->appLocked());
    // Nothing was migrated, so nothing was lost.
    EXPECT_EQ(preferences->getString(QStringLiteral("tolvane_token")), QStringLiteral("legacy-token"));
    keyring.component.reset();
    EXPECT_FALSE(filesAt(keyring.path).contains("legacy-token"));
}

} // namespace
} // namespace vesk
