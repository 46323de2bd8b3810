#include "core/util/async/shared_task.h"

#include "async_test_support.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

class SharedTaskTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeTimerSource timers{clock};
    int bodies = 0;

    auto valueBody(qint64 micros, int value)
    {
        return [this, micros, value] {
            ++bodies;
            return test::valueAfter(&timers, micros, value);
        };
    }
};

TEST_F(SharedTaskTest, TwoCallersShareOneBodyAndItsValue)
{
    SharedTask<int> shared;
    auto first = shared.run(valueBody(100, 7));
    auto second = shared.run(valueBody(100, 8));
    EXPECT_EQ(bodies, 1);
    EXPECT_TRUE(shared.isRunning());

    clock.advance(100);
    ASSERT_TRUE(first.isReady());
    ASSERT_TRUE(second.isReady());
    EXPECT_EQ(blockingWait(std::move(first)), 7);
    EXPECT_EQ(blockingWait(std::move(second)), 7);
    EXPECT_FALSE(shared.isRunning());
}

TEST_F(SharedTaskTest, BothCallersGetTheFailureOfTheOneBody)
{
    SharedTask<int> shared;
    auto failing = [this] {
        ++bodies;
        return test::failAfter(&timers, 50, QStringLiteral("offline"));
    };
    auto first = shared.run(failing);
    auto second = shared.run(failing);
    clock.advance(50);
    EXPECT_EQ(bodies, 1);
    EXPECT_EQ(test::errorMessageOf(first), QStringLiteral("offline"));
    EXPECT_EQ(test::errorMessageOf(second), QStringLiteral("offline"));
}

TEST_F(SharedTaskTest, ARunAfterTheEndStartsAFreshBody)
{
    SharedTask<int> shared;
    auto first = shared.run(valueBody(10, 1));
    clock.advance(10);
    auto second = shared.run(valueBody(10, 2));
    EXPECT_EQ(bodies, 2);
    clock.advance(10);
    EXPECT_EQ(blockingWait(std::move(first)), 1);
    EXPECT_EQ(blockingWait(std::move(second)), 2);
}

QCoro::Task<int> immediateValue(int value)
{
    co_return value;
}

TEST_F(SharedTaskTest, ABodyThatEndsAtOnceEndsItsRun)
{
    SharedTask<int> shared;
    auto immediate = shared.run([this] {
        ++bodies;
        return immediateValue(3);
    });
    EXPECT_FALSE(shared.isRunning());
    auto thrown = shared.run([]() -> QCoro::Task<int> { throw StateError(QStringLiteral("sync")); });
    EXPECT_FALSE(shared.isRunning());
    auto again = shared.run([this] {
        ++bodies;
        return immediateValue(4);
    });
    EXPECT_EQ(bodies, 2);
    EXPECT_EQ(blockingWait(std::move(immediate)), 3);
    EXPECT_EQ(test::errorMessageOf(thrown), QStringLiteral("sync"));
    EXPECT_EQ(blockingWait(std::move(again)), 4);
}

TEST_F(SharedTaskTest, TheBodyGoesOnWhenTheSharedTaskIsGone)
{
    auto shared = std::make_unique<SharedTask<int>>();
    auto waiter = shared->run(valueBody(30, 9));
    shared.reset();
    clock.advance(30);
    ASSERT_TRUE(waiter.isReady());
    EXPECT_EQ(blockingWait(std::move(waiter)), 9);
}

TEST_F(SharedTaskTest, VoidBodiesAreSharedToo)
{
    SharedTask<void> shared;
    auto body = [this] {
        ++bodies;
        return test::doneAfter(&timers, 5);
    };
    auto first = shared.run(body);
    auto second = shared.run(body);
    clock.advance(5);
    EXPECT_EQ(bodies, 1);
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(second.isReady());
}

} // namespace
} // namespace vesk
