#include "core/util/async/fake_timer_source.h"

#include "async_test_support.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace vesk {
namespace {

TEST(FakeTimerSource, FiresDueCallbacksByDeadlineThenSchedulingOrder)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    QStringList fired;
    auto late = timers.schedule(30, [&] { fired << QStringLiteral("30"); });
    auto first = timers.schedule(10, [&] { fired << QStringLiteral("10a"); });
    auto middle = timers.schedule(20, [&] { fired << QStringLiteral("20"); });
    auto second = timers.schedule(10, [&] { fired << QStringLiteral("10b"); });
    EXPECT_EQ(timers.nextDeadline(), 10);

    clock.advance(9);
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(6);
    EXPECT_EQ(fired, (QStringList{QStringLiteral("10a"), QStringLiteral("10b")}));
    EXPECT_FALSE(first.isPending());
    EXPECT_TRUE(middle.isPending());

    clock.advance(100);
    EXPECT_EQ(fired, (QStringList{QStringLiteral("10a"), QStringLiteral("10b"), QStringLiteral("20"), QStringLiteral("30")}));
    EXPECT_EQ(timers.pendingCount(), 0);
    EXPECT_EQ(timers.nextDeadline(), std::nullopt);
}

TEST(FakeTimerSource, CancelledAndDroppedHandlesNeverFireButDetachedOnesDo)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    QStringList fired;
    auto cancelled = timers.schedule(5, [&] { fired << QStringLiteral("cancelled"); });
    { auto dropped = timers.schedule(5, [&] { fired << QStringLiteral("dropped"); }); }
    {
        auto detached = timers.schedule(5, [&] { fired << QStringLiteral("detached"); });
        detached.detach();
    }
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isPending());
    EXPECT_EQ(timers.pendingCount(), 1);

    clock.advance(5);
    EXPECT_EQ(fired, QStringList{QStringLiteral("detached")});
    cancelled.cancel(); // a second cancel is harmless
}

TEST(FakeTimerSource, MoveAssigningAHandleCancelsWhatItHeld)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    int firstRuns = 0;
    int secondRuns = 0;
    auto handle = timers.schedule(5, [&] { ++firstRuns; });
    handle = timers.schedule(5, [&] { ++secondRuns; });
    clock.advance(5);
    EXPECT_EQ(firstRuns, 0);
    EXPECT_EQ(secondRuns, 1);
}

TEST(FakeTimerSource, ZeroDelayWaitsForTheNextPassNotTheScheduleCall)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    int runs = 0;
    auto now = timers.schedule(0, [&] { ++runs; });
    auto negative = timers.schedule(-7, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    timers.fireDue();
    EXPECT_EQ(runs, 2);
}

TEST(FakeTimerSource, CallbacksScheduledWhileFiringRunInTheSamePassWhenDue)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    QStringList fired;
    TimerHandle chained;
    TimerHandle future;
    auto outer = timers.schedule(10, [&] {
        fired << QStringLiteral("outer");
        chained = timers.schedule(0, [&] { fired << QStringLiteral("chained"); });
        future = timers.schedule(5, [&] { fired << QStringLiteral("future"); });
    });
    auto sibling = timers.schedule(10, [&] { fired << QStringLiteral("sibling"); });

    clock.advance(12);
    // Callbacks see the moved clock: the chained one is due at 12, after the
    // sibling due at 10, and the future one at 17.
    EXPECT_EQ(fired, (QStringList{QStringLiteral("outer"), QStringLiteral("sibling"), QStringLiteral("chained")}));
    clock.advance(4);
    EXPECT_EQ(fired.size(), 3);
    clock.advance(1);
    EXPECT_EQ(fired.last(), QStringLiteral("future"));
}

TEST(FakeTimerSource, AClockMoveFromACallbackKeepsDeadlineOrder)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    QStringList fired;
    auto mover = timers.schedule(10, [&] {
        fired << QStringLiteral("mover");
        clock.advance(100);
    });
    auto later = timers.schedule(50, [&] { fired << QStringLiteral("50"); });
    auto soon = timers.schedule(20, [&] { fired << QStringLiteral("20"); });
    clock.advance(10);
    EXPECT_EQ(fired, (QStringList{QStringLiteral("mover"), QStringLiteral("20"), QStringLiteral("50")}));
    EXPECT_EQ(clock.monotonicMicros(), 110);
}

TEST(FakeTimerSource, SleepResumesExactlyAtTheDeadline)
{
    FakeClock clock(Instant(), 1000);
    FakeTimerSource timers(clock);
    auto value = test::valueAfter(&timers, 250, 7);
    clock.advance(249);
    EXPECT_FALSE(value.isReady());
    clock.advance(1);
    ASSERT_TRUE(value.isReady());
    EXPECT_EQ(blockingWait(std::move(value)), 7);
}

TEST(FakeTimerSource, AThrowingCallbackReachesTheClockMoverAndTheSourceStillWorks)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    int runs = 0;
    auto bad = timers.schedule(1, [] { throw std::runtime_error("boom"); });
    auto next = timers.schedule(2, [&] { ++runs; });
    EXPECT_THROW(clock.advance(1), std::runtime_error);
    clock.advance(1);
    EXPECT_EQ(runs, 1);
}

TEST(FakeTimerSource, ACallbackMayDestroyTheSource)
{
    FakeClock clock;
    auto timers = std::make_unique<FakeTimerSource>(clock);
    int laterRuns = 0;
    auto killer = timers->schedule(1, [&] { timers.reset(); });
    auto later = timers->schedule(1, [&] { ++laterRuns; });
    clock.advance(5);
    EXPECT_EQ(timers, nullptr);
    EXPECT_EQ(laterRuns, 0);
    EXPECT_FALSE(later.isPending());
    later.cancel();
}

TEST(FakeTimerSource, HandlesOutliveTheSourceAndTheClockMovesOnWithoutIt)
{
    FakeClock clock;
    int runs = 0;
    TimerHandle handle;
    {
        FakeTimerSource timers(clock);
        handle = timers.schedule(5, [&] { ++runs; });
    }
    EXPECT_FALSE(handle.isPending());
    clock.advance(10);
    handle.cancel();
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace vesk
