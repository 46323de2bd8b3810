#include "core/util/async/await_guarded.h"

#include "async_test_support.h"
#include "core/util/async/cancellation_token.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

TEST(AwaitGuarded, ADestroyedObjectEndsTheWaitOnTheNextTurn)
{
    auto mortal = std::make_unique<QObject>();
    OneShot<int> lateResult;
    auto guarded = awaitGuarded(mortal.get(), lateResult.wait());
    EXPECT_FALSE(guarded.isReady());
    mortal.reset();
    EXPECT_FALSE(guarded.isReady()); // not from inside the destructor
    QCoreApplication::processEvents();
    ASSERT_TRUE(guarded.isReady());
    EXPECT_THROW(blockingWait(std::move(guarded)), CancelledError);

    // The work is untouched: a late result is simply dropped.
    EXPECT_TRUE(lateResult.complete(1));
}

TEST(AwaitGuarded, WorkThatEndsFirstGivesItsValueAndALaterDeathIsHarmless)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    auto mortal = std::make_unique<QObject>();
    auto guarded = awaitGuarded(mortal.get(), test::valueAfter(&timers, 10, QStringLiteral("reply")));
    clock.advance(10);
    ASSERT_TRUE(guarded.isReady());
    mortal.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(blockingWait(std::move(guarded)), QStringLiteral("reply"));
}

TEST(AwaitGuarded, AnAlreadyNullObjectFailsAtOnce)
{
    OneShot<> neverSet;
    auto guarded = awaitGuarded(nullptr, neverSet.wait());
    ASSERT_TRUE(guarded.isReady());
    EXPECT_THROW(blockingWait(std::move(guarded)), CancelledError);
    neverSet.complete(); // lets the relay's frame end
}

} // namespace
} // namespace vesk
