#include "core/util/async/blocking_wait.h"
#include "plugins/secure_store/linux_secure_store_component.h"
#include "tests/plugins/secure_store/fake_key_keeper.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using secure_store::test::FakeKeyKeeper;

template<typename T>
T valueOf(SecureStoreResult<T> result)
{
    if (const auto* failure = std::get_if<SecureStoreFailure>(&result)) {
        ADD_FAILURE() << "failed: " << failure->message.toStdString();
        return T();
    }
    return std::get<T>(std::move(result));
}

// A key keeper whose lookup hangs (as at a prompt) and does not hear the
// cancellation either, until the test lets it go (or eight seconds pass).
struct HangingKeeperState {
    std::mutex mutex;
    std::condition_variable wake;
    bool entered = false;
    bool released = false;
};

class HangingKeeper final : public secure_store::KeyKeeper {
public:
    explicit HangingKeeper(std::shared_ptr<HangingKeeperState> state) : m_state(std::move(state)) {}

    secure_store::KeyLookup lookup(const QString&) override
    {
        hang();
        return {};
    }
    QString store(const QString&, const SecureBytes&) override
    {
        hang();
        return QStringLiteral("The keeper did not answer");
    }

private:
    void hang()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->entered = true;
        m_state->wake.notify_all();
        m_state->wake.wait_for(lock, std::chrono::seconds(8), [this] { return m_state->released; });
    }

    std::shared_ptr<HangingKeeperState> m_state;
};

class LinuxSecureStoreComponentTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    [[nodiscard]] std::unique_ptr<LinuxSecureStoreComponent> makeComponent(FakeKeyKeeper*& keeper)
    {
        auto owned = std::make_unique<FakeKeyKeeper>();
        keeper = owned.get();
        return std::make_unique<LinuxSecureStoreComponent>(QStringLiteral("test.secure_store"),
                                                           m_dir.path() + QStringLiteral("/store.sqlite3"), std::move(owned));
    }

    QTemporaryDir m_dir;
};

TEST_F(LinuxSecureStoreComponentTest, CallsCompleteInTheOrderTheyWereMade)
{
    FakeKeyKeeper* keeper = nullptr;
    auto component = makeComponent(keeper);
    EXPECT_TRUE(component->isAvailable());
    // Nothing awaited in between: the worker keeps the order.
    auto write = component->write(QStringLiteral("k"), QStringLiteral("first"));
    auto overwrite = component->write(QStringLiteral("k"), QStringLiteral("second"));
    auto read = component->read(QStringLiteral("k"));
    auto remove = component->remove(QStringLiteral("k"));
    auto readAfter = component->read(QStringLiteral("k"));
    auto writeBoth = component->writeAll({{QStringLiteral("k"), QStringLiteral("third")}, {QStringLiteral("j"), QStringLiteral("x")}});
    auto readBoth = component->readAll();
    valueOf(blockingWait(std::move(write)));
    valueOf(blockingWait(std::move(overwrite)));
    EXPECT_EQ(valueOf(blockingWait(std::move(read))), QStringLiteral("second"));
    valueOf(blockingWait(std::move(remove)));
    EXPECT_EQ(valueOf(blockingWait(std::move(readAfter))), std::nullopt);
    valueOf(blockingWait(std::move(writeBoth)));
    EXPECT_EQ(valueOf(blockingWait(std::move(readBoth))),
              (SecureStoreEntries{{QStringLiteral("j"), QStringLiteral("x")}, {QStringLiteral("k"), QStringLiteral("third")}}));
}

TEST_F(LinuxSecureStoreComponentTest, ReadAllReturnsThousandsOfEntries)
{
    FakeKeyKeeper* keeper = nullptr;
    auto component = makeComponent(keeper);
    std::vector<QCoro::Task<SecureStoreResult<SecureStoreDone>>> writes;
    for (int i = 0; i < 3000; ++i) {
        writes.push_back(component->write(QStringLiteral("vesk_chat_e2ee_v4:session:%1").arg(i), QStringLiteral("value %1").arg(i)));
    }
    for (auto& write : writes) {
        valueOf(blockingWait(std::move(write)));
    }
    const SecureStoreEntries all = valueOf(blockingWait(component->readAll()));
    ASSERT_EQ(all.size(), 3000);
    for (int i = 0; i < 3000; i += 7) {
        EXPECT_EQ(all.value(QStringLiteral("vesk_chat_e2ee_v4:session:%1").arg(i)), QStringLiteral("value %1").arg(i));
    }
}

TEST_F(LinuxSecureStoreComponentTest, FailuresArriveAsValues)
{
    FakeKeyKeeper* keeper = nullptr;
    auto component = makeComponent(keeper);
    keeper->unavailable = true;
    const auto result = blockingWait(component->read(QStringLiteral("k")));
    const auto* failure = std::get_if<SecureStoreFailure>(&result);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->kind, SecureStoreFailureKind::Unavailable);
}

TEST_F(LinuxSecureStoreComponentTest, ReleasingTheComponentLetsPendingCallsFinish)
{
    FakeKeyKeeper* keeper = nullptr;
    auto component = makeComponent(keeper);
    auto write = component->write(QStringLiteral("k"), QString(200'000, QChar(u'v')));
    auto read = component->read(QStringLiteral("k"));
    component.reset();
    valueOf(blockingWait(std::move(write)));
    EXPECT_EQ(valueOf(blockingWait(std::move(read)))->size(), 200'000);
}

TEST_F(LinuxSecureStoreComponentTest, QuittingWaitsAtMostASecondForACallThatHangs)
{
    auto state = std::make_shared<HangingKeeperState>();
    auto component = std::make_unique<LinuxSecureStoreComponent>(
        QStringLiteral("test.secure_store"), m_dir.path() + QStringLiteral("/store.sqlite3"),
        std::make_unique<HangingKeeper>(state));
    QCoro::Task<SecureStoreResult<std::optional<QString>>> read = component->read(QStringLiteral("k"));
    {
        std::unique_lock lock(state->mutex);
        ASSERT_TRUE(state->wake.wait_for(lock, std::chrono::seconds(10), [&] { return state->entered; }));
    }
    QElapsedTimer quitting;
    quitting.start();
    component.reset();
    const qint64 waited = quitting.elapsed();
    EXPECT_GE(waited, LinuxSecureStoreComponent::kQuitWaitMs - 50);
    EXPECT_LT(waited, LinuxSecureStoreComponent::kQuitWaitMs + 1000);
    // The call left behind still ends, with nothing it touches gone.
    {
        const std::lock_guard lock(state->mutex);
        state->released = true;
    }
    state->wake.notify_all();
    EXPECT_EQ(std::get<SecureStoreFailure>(blockingWait(std::move(read))).kind, SecureStoreFailureKind::Unavailable);
}

} // namespace
} // namespace vesk
