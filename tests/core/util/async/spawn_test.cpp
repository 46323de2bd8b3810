#include "core/util/async/spawn.h"

#include "async_test_support.h"
#include "core/util/async/cancellation_token.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace vesk {
namespace {

class SpawnTest : public ::testing::Test {
protected:
    SpawnTest()
    {
        runtime.setSpawnErrorHook([this](std::exception_ptr error) { errors.push_back(error); });
    }

    QString reportedMessage(std::size_t index) const
    {
        try {
            std::rethrow_exception(errors.at(index));
        } catch (const VeskError& error) {
            return error.message();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }

    FakeClock clock;
    FakeTimerSource timers{clock};
    AsyncRuntime runtime;
    std::vector<std::exception_ptr> errors;
};

TEST_F(SpawnTest, AnExceptionEscapingASpawnedTaskReachesTheHook)
{
    spawn(runtime, test::failAfter(&timers, 10, QStringLiteral("lost write")));
    EXPECT_TRUE(errors.empty());
    clock.advance(10);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(reportedMessage(0), QStringLiteral("lost write"));
}

TEST_F(SpawnTest, ACallableThatThrowsBeforeItsTaskIsReportedToo)
{
    spawn(runtime, []() -> QCoro::Task<void> { throw std::runtime_error("no task"); });
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(reportedMessage(0), QStringLiteral("no task"));
}

TEST_F(SpawnTest, SuccessAndCancellationReportNothing)
{
    spawn(runtime, test::valueAfter(&timers, 5, 1));
    spawn(runtime, test::doneAfter(&timers, 5));
    spawn(runtime, []() -> QCoro::Task<int> { throw CancelledError(QStringLiteral("screen closed")); });
    clock.advance(5);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SpawnTest, TheCallableAndItsCapturesLiveUntilItsTaskEnds)
{
    QString seen;
    auto text = std::make_shared<QString>(QStringLiteral("kept"));
    // A capturing coroutine lambda: spawn keeps the lambda object alive.
    spawn(runtime, [text, timers = &timers, seen = &seen]() -> QCoro::Task<void> {
        co_await timers->sleep(10);
        *seen = *text;
    });
    std::weak_ptr<QString> watch = text;
    text.reset();
    EXPECT_FALSE(watch.expired());
    clock.advance(10);
    EXPECT_EQ(seen, QStringLiteral("kept"));
    EXPECT_TRUE(watch.expired());
}

TEST_F(SpawnTest, WorkThatOutlivesItsRuntimeOrHasABadHookDoesNotCrash)
{
    {
        AsyncRuntime shortLived;
        spawn(shortLived, test::failAfter(&timers, 5, QStringLiteral("orphan")));
    }
    AsyncRuntime throwingHook;
    throwingHook.setSpawnErrorHook([](std::exception_ptr) { throw std::logic_error("hook broke"); });
    spawn(throwingHook, test::failAfter(&timers, 5, QStringLiteral("unlucky")));
    AsyncRuntime noHook;
    spawn(noHook, test::failAfter(&timers, 5, QStringLiteral("unheard")));

    EXPECT_NO_THROW(clock.advance(5));
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace vesk
