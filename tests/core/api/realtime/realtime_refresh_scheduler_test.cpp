#include "core/api/realtime/realtime_refresh_scheduler.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace vesk {
namespace {

struct RefreshRun {
    bool inbox;
    bool pulse;
    qint64 startedAt;
    OneShot<void> done;
};

class RealtimeRefreshSchedulerTest : public ::testing::Test {
protected:
    RealtimeRefreshSchedulerTest() : timers(std::make_shared<FakeTimerSource>(clock)) {}

    std::unique_ptr<RealtimeRefreshScheduler> make(qint64 gapMicros = 1'000'000)
    {
        RealtimeRefreshScheduler::Refresh refresh = [this](bool inbox, bool pulse) -> QCoro::Task<void> {
            runs.push_back(RefreshRun{inbox, pulse, clock.monotonicMicros(), OneShot<void>()});
            return runs.back().done.wait();
        };
        return std::make_unique<RealtimeRefreshScheduler>(RealtimeRefreshScheduler::Options{
            .refresh = refresh, .debounceMicros = 80'000, .gapMicros = gapMicros, .timers = timers});
    }

    void advanceMs(qint64 ms) { clock.advance(ms * 1000); }

    FakeClock clock;
    std::shared_ptr<FakeTimerSource> timers;
    std::deque<RefreshRun> runs;
};

TEST_F(RealtimeRefreshSchedulerTest, TenPulsesWithinTheDebounceMakeOneRefresh)
{
    auto scheduler = make();
    for (int i = 0; i < 10; ++i) {
        scheduler->enqueue(true);
        advanceMs(7);
    }
    ASSERT_EQ(runs.size(), 0U);
    advanceMs(10);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_TRUE(runs[0].pulse);
    EXPECT_FALSE(runs[0].inbox);
    // The debounce runs from the first request, not the last.
    EXPECT_EQ(runs[0].startedAt, 80'000);
    runs[0].done.complete();
    advanceMs(5000);
    EXPECT_EQ(runs.size(), 1U);
    EXPECT_FALSE(scheduler->isRunning());
    EXPECT_FALSE(scheduler->hasPendingTimer());
}

TEST_F(RealtimeRefreshSchedulerTest, AnInboxThenAPulseWithinTheDebounceGiveOneRunWithBoth)
{
    auto scheduler = make();
    scheduler->enqueue(false, true);
    advanceMs(40);
    scheduler->enqueue(true);
    advanceMs(40);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_TRUE(runs[0].inbox);
    EXPECT_TRUE(runs[0].pulse);
}

TEST_F(RealtimeRefreshSchedulerTest, BothFalseAsksForNothing)
{
    auto scheduler = make();
    scheduler->enqueue(false, false);
    EXPECT_FALSE(scheduler->hasPendingTimer());
    EXPECT_EQ(timers->pendingCount(), 0);
    advanceMs(1000);
    EXPECT_TRUE(runs.empty());
}

TEST_F(RealtimeRefreshSchedulerTest, RequestsDuringARunAreServedByOneMoreRunOneGapAfterItEnded)
{
    auto scheduler = make();
    scheduler->enqueue(true);
    advanceMs(80);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_TRUE(scheduler->isRunning());
    scheduler->enqueue(false, true);
    scheduler->enqueue(true);
    advanceMs(300);
    EXPECT_EQ(runs.size(), 1U);
    runs[0].done.complete(); // ends at 380 ms
    advanceMs(999);
    EXPECT_EQ(runs.size(), 1U);
    advanceMs(1);
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs[1].startedAt, 1'380'000);
    EXPECT_TRUE(runs[1].inbox);
    EXPECT_TRUE(runs[1].pulse);
    runs[1].done.complete();
    advanceMs(5000);
    EXPECT_EQ(runs.size(), 2U);
}

TEST_F(RealtimeRefreshSchedulerTest, RequestsDuringTheGapWaitForItsEnd)
{
    auto scheduler = make();
    scheduler->enqueue(true);
    advanceMs(80);
    runs[0].done.complete();
    advanceMs(500);
    scheduler->enqueue(true);
    advanceMs(100);
    scheduler->enqueue(false, true);
    EXPECT_EQ(runs.size(), 1U);
    advanceMs(400);
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs[1].startedAt, 1'080'000);
    EXPECT_TRUE(runs[1].inbox && runs[1].pulse);
}

TEST_F(RealtimeRefreshSchedulerTest, ASteadyStreamOfPulsesKeepsTheMinimumGap)
{
    auto scheduler = make(250'000);
    // A pulse every 10 ms for 5 s; every refresh takes 30 ms.
    std::vector<qint64> endedAt;
    for (int tick = 0; tick < 500; ++tick) {
        scheduler->enqueue(true);
        advanceMs(10);
        for (RefreshRun& run : runs) {
            if (!run.done.isCompleted() && clock.monotonicMicros() - run.startedAt >= 30'000) {
                endedAt.push_back(clock.monotonicMicros());
                run.done.complete();
            }
        }
    }
    // About 5 s / (30 ms + 250 ms + up to 10 ms of tick).
    ASSERT_GE(runs.size(), 15U);
    ASSERT_GE(endedAt.size() + 1, runs.size());
    for (size_t i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(runs[i].startedAt - endedAt[i - 1], 250'000);
        EXPECT_LE(runs[i].startedAt - endedAt[i - 1], 260'000);
    }
}

TEST_F(RealtimeRefreshSchedulerTest, CancelDuringARunLeavesItIdle)
{
    auto scheduler = make();
    scheduler->enqueue(true);
    advanceMs(80);
    scheduler->enqueue(false, true);
    scheduler->cancel();
    EXPECT_FALSE(scheduler->isRunning());
    EXPECT_FALSE(scheduler->inboxPending());
    runs[0].done.complete();
    EXPECT_FALSE(scheduler->hasPendingTimer());
    advanceMs(5000);
    EXPECT_EQ(runs.size(), 1U);
    EXPECT_FALSE(scheduler->isRunning());
}

TEST_F(RealtimeRefreshSchedulerTest, AfterACancelANewRequestMayRunBesideTheInvalidatedOne)
{
    auto scheduler = make();
    scheduler->enqueue(true);
    advanceMs(80);
    scheduler->cancel();
    scheduler->enqueue(false, true);
    advanceMs(80);
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_TRUE(runs[1].inbox);
    // The invalidated run ending now changes nothing for the current one.
    runs[0].done.complete();
    EXPECT_TRUE(scheduler->isRunning());
    EXPECT_FALSE(scheduler->hasPendingTimer());
    runs[1].done.complete();
    EXPECT_FALSE(scheduler->isRunning());
    EXPECT_TRUE(scheduler->hasPendingTimer());
}

TEST_F(RealtimeRefreshSchedulerTest, CancelDuringTheDebounceDropsTheRequest)
{
    auto scheduler = make();
    scheduler->enqueue(true, true);
    advanceMs(40);
    scheduler->cancel();
    advanceMs(1000);
    EXPECT_TRUE(runs.empty());
    scheduler->enqueue(true);
    advanceMs(80);
    EXPECT_EQ(runs.size(), 1U);
}

TEST_F(RealtimeRefreshSchedulerTest, AFailingRefreshIsSwallowedAndTheGapStillFollows)
{
    int failures = 0;
    RealtimeRefreshScheduler::Refresh refresh = [&failures, this](bool, bool) -> QCoro::Task<void> {
        ++failures;
        runs.push_back(RefreshRun{false, true, clock.monotonicMicros(), OneShot<void>()});
        return [](int n) -> QCoro::Task<void> {
            if (n > 0) {
                throw StateError(QStringLiteral("refresh failed"));
            }
            co_return;
        }(failures);
    };
    RealtimeRefreshScheduler scheduler(
        RealtimeRefreshScheduler::Options{.refresh = refresh, .debounceMicros = 80'000, .gapMicros = 1'000'000, .timers = timers});
    scheduler.enqueue(true);
    advanceMs(80);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(scheduler.isRunning());
    EXPECT_TRUE(scheduler.hasPendingTimer());
    scheduler.enqueue(true);
    advanceMs(999);
    EXPECT_EQ(failures, 1);
    advanceMs(1);
    EXPECT_EQ(failures, 2);
}

TEST_F(RealtimeRefreshSchedulerTest, DestroyedWhileARunIsGoing)
{
    auto scheduler = make();
    scheduler->enqueue(true);
    advanceMs(80);
    scheduler.reset();
    runs[0].done.complete();
    advanceMs(5000);
    EXPECT_EQ(runs.size(), 1U);
    EXPECT_EQ(timers->pendingCount(), 0);
}

} // namespace
} // namespace vesk
