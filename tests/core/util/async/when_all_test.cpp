#include "core/util/async/when_all.h"

#include "async_test_support.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

class WhenAllTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeTimerSource timers{clock};
};

TEST_F(WhenAllTest, ValuesComeInTaskOrderWhateverTheFinishingOrder)
{
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(test::valueAfter(&timers, 30, 1));
    tasks.push_back(test::valueAfter(&timers, 10, 2));
    tasks.push_back(test::valueAfter(&timers, 20, 3));
    auto all = whenAll(std::move(tasks));
    clock.advance(29);
    EXPECT_FALSE(all.isReady());
    clock.advance(1);
    ASSERT_TRUE(all.isReady());
    EXPECT_EQ(blockingWait(std::move(all)), (std::vector<int>{1, 2, 3}));
}

TEST_F(WhenAllTest, WaitsForAllThenRethrowsTheFirstErrorInTime)
{
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(test::valueAfter(&timers, 30, 1));
    tasks.push_back(test::failAfter(&timers, 20, QStringLiteral("later")));
    tasks.push_back(test::failAfter(&timers, 10, QStringLiteral("earlier")));
    tasks.push_back(test::valueAfter(&timers, 40, 4));
    auto all = whenAll(std::move(tasks));
    clock.advance(39);
    EXPECT_FALSE(all.isReady());
    clock.advance(1);
    ASSERT_TRUE(all.isReady());
    EXPECT_EQ(test::errorMessageOf(all), QStringLiteral("earlier"));
}

TEST_F(WhenAllTest, NoTasksIsDoneAtOnce)
{
    auto all = whenAll(std::vector<QCoro::Task<int>>{});
    ASSERT_TRUE(all.isReady());
    EXPECT_TRUE(blockingWait(std::move(all)).empty());
    auto none = whenAll(std::vector<QCoro::Task<void>>{});
    EXPECT_TRUE(none.isReady());
}

TEST_F(WhenAllTest, VoidTasksAreAwaitedTogether)
{
    std::vector<QCoro::Task<void>> tasks;
    tasks.push_back(test::doneAfter(&timers, 10));
    tasks.push_back(test::voidFailAfter(&timers, 5, QStringLiteral("one failed")));
    tasks.push_back(test::doneAfter(&timers, 20));
    auto all = whenAll(std::move(tasks));
    clock.advance(10);
    EXPECT_FALSE(all.isReady());
    clock.advance(10);
    ASSERT_TRUE(all.isReady());
    EXPECT_EQ(test::errorMessageOf(all), QStringLiteral("one failed"));

    std::vector<QCoro::Task<void>> fine;
    fine.push_back(test::doneAfter(&timers, 1));
    auto ok = whenAll(std::move(fine));
    clock.advance(1);
    EXPECT_NO_THROW(blockingWait(std::move(ok)));
}

} // namespace
} // namespace vesk
