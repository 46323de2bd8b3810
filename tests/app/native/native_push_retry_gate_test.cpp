#include "app/native/native_push_retry_gate.h"

#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

class RetryGateTest : public ::testing::Test {
protected:
    FakeClock clock{Instant::fromSeconds(1'700'000'000)};
    FakeTimerSource timers{clock};
    SeededRandom random{3};
    NativePushRetryGate gate{clock, random, timers};
    int runs = 0;
    NativePushRetryGate::Action action = [this] { ++runs; };
};

TEST_F(RetryGateTest, PausedGateRunsNothingUntilResumed)
{
    gate.pause();
    gate.runWhenAllowed(action);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(gate.active());

    gate.resume(action);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(gate.active());
    gate.runWhenAllowed(action);
    EXPECT_EQ(runs, 2);
}

TEST_F(RetryGateTest, NotBeforeInThePastRunsAtOnceAndIsCleared)
{
    gate.setNotBefore(clock.now().plusMicros(-1));
    gate.runWhenAllowed(action);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(gate.notBefore());
    EXPECT_FALSE(gate.hasTimer());
}

TEST_F(RetryGateTest, NotBeforeInTheFutureWaitsForItsTimer)
{
    gate.setNotBefore(clock.now().plusMicros(5'000'000));
    gate.runWhenAllowed(action);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(gate.hasTimer());

    clock.advance(4'999'999);
    EXPECT_EQ(runs, 0);
    clock.advance(1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(gate.hasTimer());
    EXPECT_FALSE(gate.notBefore());
}

TEST_F(RetryGateTest, TimerOfAGatePausedMeanwhileRunsNothing)
{
    gate.setNotBefore(clock.now().plusMicros(5'000'000));
    gate.runWhenAllowed(action);
    gate.pause();
    clock.advance(10'000'000);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(timers.pendingCount(), 0);
    // Pausing keeps the time; a later run still waits for it.
    EXPECT_TRUE(gate.notBefore());
}

TEST_F(RetryGateTest, ResetFalseLeavesItPausedAndClean)
{
    gate.setNotBefore(clock.now().plusMicros(5'000'000));
    gate.runWhenAllowed(action);
    ASSERT_TRUE(gate.hasTimer());

    gate.reset(false);
    EXPECT_FALSE(gate.active());
    EXPECT_FALSE(gate.hasTimer());
    EXPECT_FALSE(gate.notBefore());
    EXPECT_EQ(gate.failures(), 0);
    clock.advance(10'000'000);
    gate.runWhenAllowed(action);
    EXPECT_EQ(runs, 0);

    gate.reset(true);
    gate.runWhenAllowed(action);
    EXPECT_EQ(runs, 1);
}

TEST_F(RetryGateTest, ResumeDropsAWaitingTimerAndRunsOnce)
{
    gate.setNotBefore(clock.now().plusMicros(5'000'000));
    gate.runWhenAllowed(action);
    gate.resume(action);
    EXPECT_EQ(runs, 1);
    clock.advance(10'000'000);
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace vesk
