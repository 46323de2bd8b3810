#include "core/util/async/qt_timer_source.h"

#include "async_test_support.h"
#include "core/util/async/one_shot.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

TEST(QtTimerSource, SleepCompletesOnTheEventLoop)
{
    QtTimerSource timers;
    auto value = test::valueAfter(&timers, 1500, QStringLiteral("slept"));
    EXPECT_FALSE(value.isReady());
    EXPECT_EQ(blockingWait(std::move(value)), QStringLiteral("slept"));
}

TEST(QtTimerSource, FiresInDeadlineOrderAndSkipsCancelledTimers)
{
    QtTimerSource timers;
    QStringList fired;
    OneShot<> last;
    auto late = timers.schedule(30'000, [&] {
        fired << QStringLiteral("late");
        last.complete();
    });
    auto cancelled = timers.schedule(1'000, [&] { fired << QStringLiteral("cancelled"); });
    auto early = timers.schedule(5'000, [&] { fired << QStringLiteral("early"); });
    cancelled.cancel();
    blockingWait(last.wait());
    EXPECT_EQ(fired, (QStringList{QStringLiteral("early"), QStringLiteral("late")}));
    EXPECT_FALSE(late.isPending());
}

TEST(QtTimerSource, ZeroDelayRunsOnALaterTurn)
{
    QtTimerSource timers;
    OneShot<int> ran;
    auto handle = timers.schedule(0, [&] { ran.complete(1); });
    EXPECT_FALSE(ran.isCompleted());
    EXPECT_TRUE(handle.isPending());
    EXPECT_EQ(blockingWait(ran.wait()), 1);
}

TEST(QtTimerSource, ACallbackMayDestroyTheSourceAndDroppedTimersStayQuiet)
{
    auto timers = std::make_unique<QtTimerSource>();
    int laterRuns = 0;
    OneShot<> destroyed;
    auto killer = timers->schedule(1'000, [&] {
        timers.reset();
        destroyed.complete();
    });
    auto later = timers->schedule(2'000, [&] { ++laterRuns; });
    blockingWait(destroyed.wait());
    EXPECT_EQ(timers, nullptr);
    EXPECT_FALSE(later.isPending());

    // A fresh source's timer proves the loop has run past the dropped deadline.
    QtTimerSource other;
    blockingWait(test::doneAfter(&other, 5'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(laterRuns, 0);
    later.cancel();
}

} // namespace
} // namespace vesk
