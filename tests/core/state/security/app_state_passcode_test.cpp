#include "core/api/tolvane_api.h"
#include "core/state/security/app_state_passcode.h"
#include "core/state/security/passcode_keys.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/support/core/fake_state_host.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

constexpr qint64 kSecond = 1'000'000;
const QString kSalt = passcode_keys::kSalt.toString();
const QString kHash = passcode_keys::kHash.toString();
const QString kFailures = passcode_keys::kFailures.toString();
const QString kBlockedUntil = passcode_keys::kBlockedUntil.toString();

std::shared_ptr<TolvaneApi> makeApi()
{
    TolvaneApiOptions options;
    options.baseUrl = u"https://api.vesk.test/api"_s;
    return TolvaneApi::create(options);
}

// One run of the program on this device: a fresh state over the device's
// secure store and clock.
struct Device {
    explicit Device(std::shared_ptr<InMemorySecureStore> store_, FakeClock& clock)
        : store(std::move(store_)), api(makeApi()), host(api), passcode(host, store, clock, random)
    {
        host.sessionToken = u"token-a"_s;
        host.setUserId(u"42"_s);
    }
    ~Device() { api->close(); }

    // As the start-up load does it.
    void start()
    {
        blockingWait(passcode.loadPasscodeConfiguration());
        blockingWait(passcode.loadPasscodeFailures());
        host.passcodeStatus.locked = host.passcodeStatus.enabled && host.isAuthenticated();
    }

    std::shared_ptr<InMemorySecureStore> store;
    SecureRandom random;
    std::shared_ptr<TolvaneApi> api;
    test::FakeStateHost host;
    AppStatePasscode passcode;
};

class AppStatePasscodeTest : public ::testing::Test {
protected:
    FakeClock clock{Instant::fromSeconds(1'700'000'000)};
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<Device> device = std::make_unique<Device>(store, clock);

    AppStatePasscode& passcode() { return device->passcode; }
    test::FakeStateHost& host() { return device->host; }
    void restart()
    {
        device.reset();
        device = std::make_unique<Device>(store, clock);
        device->start();
    }
};

TEST_F(AppStatePasscodeTest, OnlySixDigitsAreAPasscode)
{
    for (const QString& entry : {u"12345"_s, u"1234567"_s, u"12345a"_s, u"١٢٣٤٥٦"_s, u""_s}) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_FALSE(blockingWait(passcode().setAppPasscode(entry)));
        EXPECT_EQ(host().message, u"PIN должен состоять из 6 цифр."_s);
    }
    EXPECT_TRUE(store->values.isEmpty());
    EXPECT_TRUE(blockingWait(passcode().setAppPasscode(u"  123456 "_s)));
    EXPECT_EQ(host().message, u"PIN для открытия приложения включен."_s);
    EXPECT_TRUE(host().passcodeStatus.enabled);
    EXPECT_EQ(store->values.value(kSalt).size(), 24);
    EXPECT_EQ(store->values.value(kHash).size(), 44);
    EXPECT_TRUE(blockingWait(passcode().verifyAppPasscode(u"123456"_s)));
    EXPECT_FALSE(blockingWait(passcode().verifyAppPasscode(u"654321"_s)));

    // A new salt every time: the same passcode stores another hash.
    const QString firstSalt = store->values.value(kSalt);
    const QString firstHash = store->values.value(kHash);
    EXPECT_TRUE(blockingWait(passcode().setAppPasscode(u"123456"_s)));
    EXPECT_NE(store->values.value(kSalt), firstSalt);
    EXPECT_NE(store->values.value(kHash), firstHash);
}

TEST_F(AppStatePasscodeTest, SetUnlockAndDisable)
{
    // No passcode: unlocking always works and clears the lock.
    host().passcodeStatus.locked = true;
    EXPECT_TRUE(blockingWait(passcode().unlockApp(u"anything"_s)));
    EXPECT_FALSE(host().passcodeStatus.locked);

    ASSERT_TRUE(blockingWait(passcode().setAppPasscode(u"246810"_s)));
    passcode().lockApp();
    EXPECT_TRUE(host().passcodeStatus.locked);
    EXPECT_TRUE(blockingWait(passcode().unlockApp(u" 246810 "_s)));
    EXPECT_FALSE(host().passcodeStatus.locked);
    EXPECT_EQ(host().message, QString());

    // A wrong entry when removing is refused without counting or blocking.
    EXPECT_FALSE(blockingWait(passcode().disableAppPasscode(u"111111"_s)));
    EXPECT_EQ(host().message, u"PIN не совпадает."_s);
    EXPECT_EQ(host().passcodeStatus.failures, 0);
    EXPECT_FALSE(store->values.contains(kBlockedUntil));
    EXPECT_TRUE(blockingWait(passcode().disableAppPasscode(u"246810"_s)));
    EXPECT_EQ(host().message, u"PIN для открытия приложения отключен."_s);
    EXPECT_FALSE(host().passcodeStatus.enabled);
    EXPECT_FALSE(store->values.contains(kSalt));
    EXPECT_FALSE(store->values.contains(kHash));

    // Signed out, nothing locks.
    ASSERT_TRUE(blockingWait(passcode().setAppPasscode(u"246810"_s)));
    host().sessionToken.reset();
    passcode().lockApp();
    EXPECT_FALSE(host().passcodeStatus.locked);
}

TEST_F(AppStatePasscodeTest, WrongEntriesBlockLongerEachTimeAndTheBlockSurvivesARestart)
{
    ASSERT_TRUE(blockingWait(passcode().setAppPasscode(u"135790"_s)));
    const qint64 expected[] = {2, 4, 8, 16, 32, 64, 128, 256, 256, 256};
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(blockingWait(passcode().unlockApp(u"000000"_s)));
        EXPECT_EQ(host().message, u"Неверный PIN. Повторите через %1 сек."_s.arg(expected[i]));
        EXPECT_EQ(host().passcodeStatus.failures, i + 1);
        EXPECT_EQ(store->values.value(kFailures), QString::number(i + 1));
        EXPECT_EQ(Instant::parseIso8601(store->values.value(kBlockedUntil)),
                  clock.now().plusMicros(expected[i] * kSecond));

        // During the block even the right entry is refused and not counted.
        clock.advance(expected[i] * kSecond - kSecond / 2);
        EXPECT_FALSE(blockingWait(passcode().unlockApp(u"135790"_s)));
        EXPECT_EQ(host().message, u"Слишком много попыток. Повторите через 1 сек."_s);
        EXPECT_EQ(host().passcodeStatus.failures, i + 1);
        if (i == 3) {
            // A restart in the middle of a block: it still holds.
            restart();
            EXPECT_TRUE(host().passcodeStatus.locked);
            EXPECT_EQ(host().passcodeStatus.failures, 4);
            EXPECT_FALSE(blockingWait(passcode().unlockApp(u"135790"_s)));
            EXPECT_EQ(host().message, u"Слишком много попыток. Повторите через 1 сек."_s);
        }
        clock.advance(kSecond / 2);
    }
    // After the last block the right entry unlocks and clears the count.
    EXPECT_TRUE(blockingWait(passcode().unlockApp(u"135790"_s)));
    EXPECT_EQ(host().passcodeStatus.failures, 0);
    EXPECT_FALSE(store->values.contains(kFailures));
    EXPECT_FALSE(store->values.contains(kBlockedUntil));
}

TEST_F(AppStatePasscodeTest, AFailedWriteDuringAChangeLeavesTheOldPasscodeWorking)
{
    ASSERT_TRUE(blockingWait(passcode().setAppPasscode(u"111222"_s)));
    const QString salt = store->values.value(kSalt);
    for (const QString& refused : {kSalt, kHash}) {
        SCOPED_TRACE(refused.toStdString());
        store->failWhen = [refused](SecureStoreOperation, const QString& key) { return key == refused; };
        EXPECT_FALSE(blockingWait(passcode().setAppPasscode(u"333444"_s)));
        EXPECT_EQ(host().message, u"Не удалось сохранить PIN в защищённом хранилище."_s);
        store->failWhen = nullptr;
        EXPECT_EQ(store->values.value(kSalt), salt);
        EXPECT_TRUE(blockingWait(passcode().verifyAppPasscode(u"111222"_s)));
        EXPECT_FALSE(blockingWait(passcode().verifyAppPasscode(u"333444"_s)));
    }
    restart();
    host().passcodeStatus.locked = true;
    EXPECT_TRUE(blockingWait(passcode().unlockApp(u"111222"_s)));
}

TEST_F(AppStatePasscodeTest, RemovingStartsWithTheHash)
{
    ASSERT_TRUE(blockingWait(passcode().setAppPasscode(u"555666"_s)));
    store->failWhen = [](SecureStoreOperation operation, const QString& key) {
        return operation == SecureStoreOperation::Remove && key == kHash;
    };
    EXPECT_FALSE(blockingWait(passcode().disableAppPasscode(u"555666"_s)));
    EXPECT_EQ(host().message, u"Не удалось удалить PIN из защищённого хранилища."_s);
    EXPECT_TRUE(host().passcodeStatus.enabled);
    EXPECT_TRUE(store->values.contains(kSalt));
    EXPECT_TRUE(blockingWait(passcode().verifyAppPasscode(u"555666"_s)));

    // Once the hash is gone the passcode is off, whatever stays of the salt.
    store->failWhen = [](SecureStoreOperation operation, const QString& key) {
        return operation == SecureStoreOperation::Remove && key == kSalt;
    };
    EXPECT_TRUE(blockingWait(passcode().disableAppPasscode(u"555666"_s)));
    EXPECT_FALSE(host().passcodeStatus.enabled);
    restart();
    EXPECT_FALSE(host().passcodeStatus.enabled);
    EXPECT_FALSE(host().passcodeStatus.locked);
}

TEST_F(AppStatePasscodeTest, AnUnreadableStoreKeepsTheAppLocked)
{
    ASSERT_TRUE(blockingWait(passcode().setAppPasscode(u"777888"_s)));
    store->failReads = true;
    restart();
    EXPECT_TRUE(host().passcodeStatus.enabled);
    EXPECT_TRUE(host().passcodeStatus.storageUnavailable);
    EXPECT_TRUE(host().passcodeStatus.locked);
    EXPECT_EQ(host().message, u"Защищённое хранилище недоступно. Повторите попытку."_s);
    EXPECT_FALSE(blockingWait(passcode().unlockApp(u"777888"_s)));
    EXPECT_TRUE(host().passcodeStatus.locked);

    store->failReads = false;
    blockingWait(passcode().retryAppPasscodeStorage());
    EXPECT_FALSE(host().passcodeStatus.storageUnavailable);
    EXPECT_TRUE(host().passcodeStatus.locked);
    EXPECT_EQ(host().message, QString());
    EXPECT_TRUE(blockingWait(passcode().unlockApp(u"777888"_s)));
}

TEST_F(AppStatePasscodeTest, AWrongEntryIsReportedWhenItsCountCannotBeStored)
{
    ASSERT_TRUE(blockingWait(passcode().setAppPasscode(u"121212"_s)));
    store->failWrites = true;
    EXPECT_FALSE(blockingWait(passcode().unlockApp(u"000000"_s)));
    EXPECT_EQ(host().message, u"Неверный PIN. Повторите через 2 сек."_s);
    EXPECT_FALSE(store->values.contains(kFailures));
    EXPECT_FALSE(store->values.contains(kBlockedUntil));
    // Only a write of the counter was tried: a failed first write skips the second.
    int writes = 0;
    for (const InMemorySecureStore::Call& call : store->calls) {
        writes += call.operation == SecureStoreOperation::Write ? 1 : 0;
    }
    EXPECT_EQ(writes, 1);
}

TEST_F(AppStatePasscodeTest, ForgottenPasscodeSignsOutAndLeavesNoPasscode)
{
    ASSERT_TRUE(blockingWait(passcode().setAppPasscode(u"909090"_s)));
    EXPECT_FALSE(blockingWait(passcode().unlockApp(u"000000"_s)));
    host().passcodeStatus.locked = true;
    blockingWait(passcode().logoutForgettingPasscode());
    EXPECT_EQ(host().logouts, 1);
    EXPECT_FALSE(host().isAuthenticated());
    EXPECT_FALSE(host().passcodeStatus.enabled);
    EXPECT_FALSE(host().passcodeStatus.locked);
    for (const QString& key : {kSalt, kHash, kFailures, kBlockedUntil}) {
        EXPECT_FALSE(store->values.contains(key)) << key.toStdString();
    }
    // The next sign-in on this device is not locked.
    restart();
    host().sessionToken = u"token-b"_s;
    passcode().lockApp();
    EXPECT_FALSE(host().passcodeStatus.locked);
    EXPECT_TRUE(blockingWait(passcode().unlockApp(u"anything"_s)));
}

TEST_F(AppStatePasscodeTest, AnOrdinarySignOutKeepsThePasscode)
{
    ASSERT_TRUE(blockingWait(passcode().setAppPasscode(u"343434"_s)));
    blockingWait(host().logout());
    restart();
    EXPECT_TRUE(host().passcodeStatus.enabled);
    EXPECT_TRUE(store->values.contains(kHash));
}

TEST_F(AppStatePasscodeTest, ForgettingStillSignsOutWhenTheStoreFails)
{
    ASSERT_TRUE(blockingWait(passcode().setAppPasscode(u"565656"_s)));
    store->failWrites = true;
    host().failLogout = true;
    EXPECT_THROW(blockingWait(passcode().logoutForgettingPasscode()), StateError);
    EXPECT_FALSE(host().isAuthenticated());
    EXPECT_EQ(host().authMessage, u"Не удалось удалить PIN из защищённого хранилища."_s);
    EXPECT_TRUE(store->values.contains(kHash));
    // Nobody knows the code: it counts as gone for this run.
    EXPECT_FALSE(host().passcodeStatus.enabled);
    EXPECT_TRUE(host().passcodeStatus.forgottenDeletionPending);

    // The next sign-in does not lock behind it.
    host().failLogout = false;
    host().sessionToken = u"token-b"_s;
    passcode().lockApp();
    EXPECT_FALSE(host().passcodeStatus.locked);
    // Reading the configuration tries the deletion first: while the store
    // still fails the code stays forgotten, once it works the code is gone.
    blockingWait(passcode().loadPasscodeConfiguration());
    EXPECT_FALSE(host().passcodeStatus.enabled);
    EXPECT_TRUE(store->values.contains(kHash));
    store->failWrites = false;
    blockingWait(passcode().loadPasscodeConfiguration());
    EXPECT_FALSE(host().passcodeStatus.enabled);
    EXPECT_FALSE(host().passcodeStatus.forgottenDeletionPending);
    for (const QString& key : {kSalt, kHash}) {
        EXPECT_FALSE(store->values.contains(key)) << key.toStdString();
    }
}

TEST(AppStatePasscodeRules, BlockLengthsAndSalts)
{
    const std::pair<qint64, qint64> blocks[] = {{0, 2}, {1, 2}, {2, 4}, {7, 128}, {8, 256}, {9, 256}, {1000, 256}};
    for (const auto& [failures, seconds] : blocks) {
        EXPECT_EQ(AppStatePasscode::blockSecondsFor(failures), seconds) << failures;
    }
}

} // namespace
} // namespace vesk
