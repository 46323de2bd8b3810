#include "core/util/async/blocking_wait.h"
#include "plugins/secure_store/linux_secure_store_component.h"
#include "plugins/secure_store/secret_service_key_keeper.h"
#include "tests/support/keyring_session.h"
#include "tests/plugins/secure_store/store_files.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/rand.h>

namespace vesk {
namespace {

using secure_store::KeyLookup;
using secure_store::SecretServiceKeyKeeper;
using secure_store::SecretServiceOptions;
using test::ChildSession;

template<typename T>
T valueOf(SecureStoreResult<T> result)
{
    if (const auto* failure = std::get_if<SecureStoreFailure>(&result)) {
        ADD_FAILURE() << "failed: " << failure->message.toStdString();
        return T();
    }
    return std::get<T>(std::move(result));
}

template<typename T>
SecureStoreFailure failureOf(SecureStoreResult<T> result)
{
    if (const auto* failure = std::get_if<SecureStoreFailure>(&result)) {
        return *failure;
    }
    ADD_FAILURE() << "the call succeeded";
    return {};
}

std::unique_ptr<LinuxSecureStoreComponent> componentAt(const QString& path, SecretServiceOptions options = {})
{
    return std::make_unique<LinuxSecureStoreComponent>(QStringLiteral("test.secure_store"), path,
                                                       std::make_unique<SecretServiceKeyKeeper>(options));
}

QString randomHex()
{
    unsigned char bytes[16];
    EXPECT_EQ(RAND_bytes(bytes, sizeof bytes), 1);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

TEST(SecretServiceStore, ValuesRoundTripThousandsAreListedAndNothingSecretIsInTheFile)
{
    VESK_RUN_IN_CHILD_SESSION(ChildSession::UnlockedKeyring);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/data/") + LinuxSecureStoreComponent::kFileName;
    const QString known = QStringLiteral("known-token-") + randomHex();
    constexpr int kEntries = 2500;
    {
        auto component = componentAt(path);
        valueOf(blockingWait(component->write(QStringLiteral("tolvane_token"), known)));
        std::vector<QCoro::Task<SecureStoreResult<SecureStoreDone>>> writes;
        for (int i = 0; i < kEntries; ++i) {
            writes.push_back(component->write(QStringLiteral("vesk_chat_media_v1:acc:%1").arg(i),
                                              QStringLiteral("{\"key\":\"content key %1\"}").arg(i)));
        }
        for (auto& write : writes) {
            valueOf(blockingWait(std::move(write)));
        }
    }
    // A new component finds its key in the keyring again.
    auto component = componentAt(path);
    EXPECT_EQ(valueOf(blockingWait(component->read(QStringLiteral("tolvane_token")))), known);
    EXPECT_EQ(valueOf(blockingWait(component->read(QStringLiteral("missing")))), std::nullopt);
    const SecureStoreEntries all = valueOf(blockingWait(component->readAll()));
    EXPECT_EQ(all.size(), kEntries + 1);
    EXPECT_EQ(all.value(QStringLiteral("vesk_chat_media_v1:acc:1234")), QStringLiteral("{\"key\":\"content key 1234\"}"));
    component.reset();

    const std::optional<QByteArray> storeId = secure_store::test::storeMeta(path, "store_id");
    ASSERT_TRUE(storeId.has_value());
    KeyLookup kept = SecretServiceKeyKeeper().lookup(QString::fromLatin1(*storeId));
    ASSERT_EQ(kept.status, KeyLookup::Status::Found) << kept.message.toStdString();
    ASSERT_EQ(kept.key.size(), 32);
    const QByteArray masterKey = kept.key.view().toByteArray();

    const QByteArray bytes = secure_store::test::storeFileBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains(known.toUtf8()));
    EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(known.utf16()), known.size() * 2)));
    EXPECT_FALSE(bytes.contains("content key"));
    EXPECT_FALSE(bytes.contains(masterKey));
    EXPECT_FALSE(bytes.contains(masterKey.toBase64()));
    EXPECT_FALSE(bytes.contains(masterKey.toHex()));
    EXPECT_EQ(secure_store::test::modeOf(path), 0600u);
}

TEST(SecretServiceStore, PrefixReadsEqualReadAllFiltered)
{
    VESK_RUN_IN_CHILD_SESSION(ChildSession::UnlockedKeyring);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto component = componentAt(dir.path() + QStringLiteral("/data/") + LinuxSecureStoreComponent::kFileName);
    SecureStoreEntries entries;
    for (int i = 0; i < 200; ++i) {
        entries.insert(QStringLiteral("vesk_chat_e2ee_v4:local-stable:7:%1").arg(i), QStringLiteral("text %1").arg(i));
    }
    entries.insert(QStringLiteral("vesk_chat_e2ee_v4:device:7:aa"), QStringLiteral("{}"));
    entries.insert(QStringLiteral("vesk_chat_e2ee_v4:device:71:aa"), QStringLiteral("{}"));
    entries.insert(QStringLiteral("vesk_chat_e2ee_v4:device:7:") + QChar(0xD800), QStringLiteral("{\"lone\":1}"));
    valueOf(blockingWait(component->writeAll(entries)));
    const SecureStoreEntries all = valueOf(blockingWait(component->readAll()));
    ASSERT_EQ(all, entries);
    for (const QString& prefix : {QStringLiteral("vesk_chat_e2ee_v4:device:7:"), QStringLiteral("vesk_chat_e2ee_v4:"),
                                  QStringLiteral("vesk_chat_e2ee_v4:local-stable:7:1"), QStringLiteral("none")}) {
        SecureStoreEntries expected;
        for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
            if (it.key().startsWith(prefix)) {
                expected.insert(it.key(), it.value());
            }
        }
        EXPECT_EQ(valueOf(blockingWait(component->readAllWithPrefix(prefix))), expected) << prefix.toStdString();
    }
}

TEST(SecretServiceStore, WithoutASessionBusEveryCallFailsAsUnavailable)
{
    VESK_RUN_IN_CHILD_SESSION(ChildSession::NoSessionBus);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/store.sqlite3");
    auto component = componentAt(path);
    EXPECT_EQ(failureOf(blockingWait(component->read(QStringLiteral("k")))).kind, SecureStoreFailureKind::Unavailable);
    EXPECT_EQ(failureOf(blockingWait(component->write(QStringLiteral("k"), QStringLiteral("never-stored-anywhere")))).kind,
              SecureStoreFailureKind::Unavailable);
    EXPECT_EQ(failureOf(blockingWait(component->readAll())).kind, SecureStoreFailureKind::Unavailable);
    EXPECT_EQ(failureOf(blockingWait(component->remove(QStringLiteral("k")))).kind, SecureStoreFailureKind::Unavailable);
    component.reset();
    // Nothing was written, in any form.
    EXPECT_FALSE(secure_store::test::storeMeta(path, "store_id").has_value());
    EXPECT_FALSE(secure_store::test::storeFileBytes(path).contains("never-stored-anywhere"));
}

TEST(SecretServiceStore, AKeyringWithoutACollectionFailsAsUnavailableAndStoresNothing)
{
    VESK_RUN_IN_CHILD_SESSION(ChildSession::KeyringWithoutCollection);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/store.sqlite3");
    SecretServiceOptions options;
    options.unlockTimeout = std::chrono::milliseconds(5000);
    auto component = componentAt(path, options);
    const SecureStoreFailure failure =
        failureOf(blockingWait(component->write(QStringLiteral("k"), QStringLiteral("never-stored-anywhere"))));
    EXPECT_EQ(failure.kind, SecureStoreFailureKind::Unavailable);
    component.reset();
    EXPECT_FALSE(secure_store::test::storeMeta(path, "store_id").has_value());
    EXPECT_FALSE(secure_store::test::storeFileBytes(path).contains("never-stored-anywhere"));
}

// The session bus of this process becomes `silent`, which takes
// connections and never answers.
void listenAsSilentBus(QLocalServer& silent, const QTemporaryDir& dir)
{
    const QString socket = dir.path() + QStringLiteral("/silent-bus");
    ASSERT_TRUE(silent.listen(socket));
    qputenv("DBUS_SESSION_BUS_ADDRESS", (QStringLiteral("unix:path=") + socket).toUtf8());
}

TEST(SecretServiceStore, ABusThatNeverAnswersFailsAsUnavailableWithinTheLimit)
{
    VESK_RUN_IN_CHILD_SESSION(ChildSession::NoSessionBus);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Accepts connections and never says a word.
    QLocalServer silent;
    ASSERT_NO_FATAL_FAILURE(listenAsSilentBus(silent, dir));
    SecretServiceOptions options;
    options.callTimeout = std::chrono::milliseconds(300);
    auto component = componentAt(dir.path() + QStringLiteral("/store.sqlite3"), options);
    const SecureStoreFailure failure = failureOf(blockingWait(component->read(QStringLiteral("k"))));
    EXPECT_EQ(failure.kind, SecureStoreFailureKind::Unavailable);
    EXPECT_TRUE(failure.message.contains(QStringLiteral("did not answer in time"))) << failure.message.toStdString();
}

TEST(SecretServiceStore, QuittingEndsAKeyringCallThatWaitsWithinASecond)
{
    VESK_RUN_IN_CHILD_SESSION(ChildSession::NoSessionBus);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // As a keyring waiting at a password prompt nobody sees.
    QLocalServer silent;
    ASSERT_NO_FATAL_FAILURE(listenAsSilentBus(silent, dir));
    SecretServiceOptions options;
    options.callTimeout = std::chrono::milliseconds(60'000);
    options.unlockTimeout = std::chrono::milliseconds(120'000);
    auto component = componentAt(dir.path() + QStringLiteral("/store.sqlite3"), options);
    QCoro::Task<SecureStoreResult<std::optional<QString>>> read = component->read(QStringLiteral("k"));
    ASSERT_TRUE(silent.waitForNewConnection(10'000)) << "the call is under way";

    QElapsedTimer quitting;
    quitting.start();
    component.reset();
    // Cancelled, not merely left behind after the component's last second.
    EXPECT_LT(quitting.elapsed(), LinuxSecureStoreComponent::kQuitWaitMs / 2);
    EXPECT_EQ(failureOf(blockingWait(std::move(read))).kind, SecureStoreFailureKind::Unavailable);
}

} // namespace
} // namespace vesk
