#include "core/util/async/one_shot.h"

#include "async_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

TEST(OneShot, FirstCompletionWinsForEveryWaiter)
{
    OneShot<int> result;
    auto early = result.wait();
    auto alsoEarly = result.wait();
    EXPECT_FALSE(early.isReady());

    EXPECT_TRUE(result.complete(1));
    EXPECT_FALSE(result.complete(2));
    EXPECT_FALSE(result.fail(std::make_exception_ptr(StateError(QStringLiteral("late")))));
    EXPECT_TRUE(result.isCompleted());

    ASSERT_TRUE(early.isReady());
    EXPECT_EQ(blockingWait(std::move(early)), 1);
    EXPECT_EQ(blockingWait(std::move(alsoEarly)), 1);
    EXPECT_EQ(blockingWait(result.wait()), 1); // a waiter that comes afterwards
}

TEST(OneShot, FirstFailureWinsAndReachesEveryWaiter)
{
    OneShot<QString> result;
    auto early = result.wait();
    EXPECT_TRUE(result.fail(std::make_exception_ptr(StateError(QStringLiteral("broken")))));
    EXPECT_FALSE(result.complete(QStringLiteral("too late")));
    EXPECT_EQ(test::errorMessageOf(early), QStringLiteral("broken"));
    auto late = result.wait();
    EXPECT_EQ(test::errorMessageOf(late), QStringLiteral("broken"));
}

TEST(OneShot, VoidFormCompletesOnce)
{
    OneShot<> done;
    auto waiter = done.wait();
    EXPECT_FALSE(waiter.isReady());
    EXPECT_TRUE(done.complete());
    EXPECT_FALSE(done.complete());
    EXPECT_TRUE(waiter.isReady());
    EXPECT_NO_THROW(blockingWait(std::move(waiter)));
}

TEST(OneShot, CopiesShareOneResultAndWaitersOutliveTheirHandle)
{
    std::optional<OneShot<int>> original(std::in_place);
    auto waiter = original->wait();
    OneShot<int> producer = *original;
    original.reset();
    EXPECT_TRUE(producer.complete(5));
    ASSERT_TRUE(waiter.isReady());
    EXPECT_EQ(blockingWait(std::move(waiter)), 5);
}

} // namespace
} // namespace vesk
