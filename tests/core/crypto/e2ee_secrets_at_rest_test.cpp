// The encryption service over the Linux secure store and a real
// gnome-keyring: the private keys it writes never reach the store's files in
// a form a grep would find.
#include "core/api/manifest/base64url.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/storage/plugin_secure_store.h"
#include "plugins/secure_store/linux_secure_store_component.h"
#include "plugins/secure_store/secret_service_key_keeper.h"
#include "tests/core/crypto/e2ee_test_support.h"
#include "tests/support/keyring_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace vesk {
namespace {

QByteArray filesOf(const QString& path)
{
    QByteArray bytes;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile file(path + suffix);
        if (file.open(QIODevice::ReadOnly)) {
            bytes += file.readAll();
        }
    }
    return bytes;
}

// Every private key of a device record and of an account identity.
QList<QByteArray> privateKeysOf(const ChatDeviceKeyMaterial& device, const Ed25519KeyPair& identity)
{
    QList<QByteArray> keys{identity.seed().view().toByteArray(), device.accountIdentity().seed().view().toByteArray(),
                           device.identity().privateKey().view().toByteArray(), device.signing().seed().view().toByteArray(),
                           device.signedPreKey().privateKey().view().toByteArray()};
    for (const ChatPreKey& preKey : device.oneTimePreKeys()) {
        keys.append(preKey.pair.privateKey().view().toByteArray());
    }
    return keys;
}

TEST(E2eeSecretsAtRest, NoPrivateKeyReachesTheStoresFilesInBase64OrRaw)
{
    VESK_RUN_IN_CHILD_SESSION(test::ChildSession::UnlockedKeyring);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/data/") + LinuxSecureStoreComponent::kFileName;
    test::E2eeServiceFixture fixture;
    auto component = std::make_unique<LinuxSecureStoreComponent>(
        QStringLiteral("test.secure_store"), path, std::make_unique<secure_store::SecretServiceKeyKeeper>());
    ChatE2EEV4Service service(std::make_shared<TolvaneChatE2EEV4Transport>(fixture.api),
                              std::make_shared<PluginSecureStore>(component.get()), fixture.random, fixture.clock);
    const Ed25519KeyPair identity = Ed25519KeyPair::generate(fixture.random);
    const ChatDeviceKeyMaterial device = fixture.newDevice();
    const ChatE2EEV4Boundary boundary = fixture.account.boundary(7, QStringLiteral("session-a"));
    blockingWait(service.writeAccountIdentity(7, identity));
    blockingWait(service.writeDevice(boundary, device));
    // The store holds what was written.
    const std::optional<Ed25519KeyPair> read = blockingWait(service.readAccountIdentity(7));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->publicKey(), identity.publicKey());
    EXPECT_EQ(blockingWait(service.requireDeviceId(boundary)), device.deviceId());
    component.reset();

    const QByteArray files = filesOf(path);
    ASSERT_FALSE(files.isEmpty());
    const QList<QByteArray> keys = privateKeysOf(device, identity);
    EXPECT_EQ(keys.size(), 5 + 50);
    for (const QByteArray& key : keys) {
        ASSERT_EQ(key.size(), 32);
        EXPECT_FALSE(files.contains(key));
        EXPECT_FALSE(files.contains(b64(key).toLatin1()));
        EXPECT_FALSE(files.contains(key.toBase64()));
        EXPECT_FALSE(files.contains(key.toHex()));
    }
    // Nor the records' own texts, nor a public key (a control that the grep
    // looks at readable bytes at all: the keys of the entries are clear).
    EXPECT_FALSE(files.contains("private_key"));
    EXPECT_FALSE(files.contains(b64(identity.publicKey()).toLatin1()));
    EXPECT_TRUE(files.contains("vesk_chat_e2ee_v4:account:7"));
}

} // namespace
} // namespace vesk
