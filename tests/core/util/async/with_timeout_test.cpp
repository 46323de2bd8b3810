#include "core/util/async/with_timeout.h"

#include "async_test_support.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/shared_task.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

class WithTimeoutTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeTimerSource timers{clock};
};

TEST_F(WithTimeoutTest, StopsWaitingAtTheDeadlineWhileTheWorkGoesOnForOthers)
{
    SharedTask<int> work;
    int bodies = 0;
    auto body = [&] {
        ++bodies;
        return test::valueAfter(&timers, 5'000, 42);
    };
    auto timed = withTimeout(work.run(body), 1'000, timers, QStringLiteral("slow work"));
    auto patient = work.run(body);

    clock.advance(999);
    EXPECT_FALSE(timed.isReady());
    clock.advance(1);
    ASSERT_TRUE(timed.isReady());
    try {
        blockingWait(std::move(timed));
        FAIL() << "expected a time-out";
    } catch (const TimeoutError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("slow work"));
        EXPECT_EQ(error.durationMicros(), 1'000);
        EXPECT_EQ(error.toString(), QStringLiteral("TimeoutException after 0:00:00.001000: slow work"));
    }
    EXPECT_TRUE(work.isRunning());
    EXPECT_FALSE(patient.isReady());

    clock.advance(4'000);
    ASSERT_TRUE(patient.isReady());
    EXPECT_EQ(blockingWait(std::move(patient)), 42);
    EXPECT_EQ(bodies, 1);
}

TEST_F(WithTimeoutTest, WorkThatEndsFirstGivesItsOutcomeAndDropsTheDeadline)
{
    auto value = withTimeout(test::valueAfter(&timers, 10, QStringLiteral("ok")), 1'000, timers);
    auto failure = withTimeout(test::failAfter(&timers, 10, QStringLiteral("refused")), 1'000, timers);
    clock.advance(10);
    ASSERT_TRUE(value.isReady());
    EXPECT_EQ(blockingWait(std::move(value)), QStringLiteral("ok"));
    EXPECT_EQ(test::errorMessageOf(failure), QStringLiteral("refused"));
    EXPECT_EQ(timers.pendingCount(), 0);
}

QCoro::Task<int> readyValue(int value)
{
    co_return value;
}

TEST_F(WithTimeoutTest, AFinishedTaskWinsEvenAgainstAZeroLimit)
{
    auto value = withTimeout(readyValue(3), 0, timers);
    ASSERT_TRUE(value.isReady());
    EXPECT_EQ(blockingWait(std::move(value)), 3);
    EXPECT_EQ(timers.pendingCount(), 0);

    auto late = withTimeout(test::valueAfter(&timers, 1, 4), 0, timers);
    timers.fireDue();
    EXPECT_THROW(blockingWait(std::move(late)), TimeoutError);
    clock.advance(1); // the work still ends; its value goes nowhere
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(WithTimeoutTest, OrNoneGivesNoneAtTheLimitAndKeepsTaskErrors)
{
    auto inTime = withTimeoutOrNone(test::valueAfter(&timers, 10, 5), 20, timers);
    auto tooLate = withTimeoutOrNone(test::valueAfter(&timers, 30, 6), 20, timers);
    auto voidInTime = withTimeoutOrNone(test::doneAfter(&timers, 10), 20, timers);
    auto voidTooLate = withTimeoutOrNone(test::doneAfter(&timers, 30), 20, timers);
    auto failing = withTimeoutOrNone(test::failAfter(&timers, 10, QStringLiteral("bad")), 20, timers);
    clock.advance(20);
    EXPECT_EQ(blockingWait(std::move(inTime)), std::optional<int>(5));
    EXPECT_EQ(blockingWait(std::move(tooLate)), std::nullopt);
    EXPECT_TRUE(blockingWait(std::move(voidInTime)));
    EXPECT_FALSE(blockingWait(std::move(voidTooLate)));
    EXPECT_EQ(test::errorMessageOf(failing), QStringLiteral("bad"));
    clock.advance(10); // lets the late work end
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST(TimeoutError, TextNamesTheLimitAndContainsTimeout)
{
    struct Case {
        qint64 micros;
        const char* duration;
    };
    const Case cases[] = {
        {0, "0:00:00.000000"},
        {1, "0:00:00.000001"},
        {3'000'000, "0:00:03.000000"},
        {61'500'000, "0:01:01.500000"},
        {90'000'000'000, "25:00:00.000000"},
        {-1'000'000, "-0:00:01.000000"},
        {std::numeric_limits<qint64>::min(), "-2562047788:00:54.775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDurationMicros(c.micros), QLatin1String(c.duration)) << c.micros;
        EXPECT_EQ(TimeoutError(QString(), c.micros).toString(),
                  QStringLiteral("TimeoutException after ") + QLatin1String(c.duration));
    }
    const TimeoutError error(QStringLiteral("realtime_connection_timeout"), 15'000'000);
    EXPECT_STREQ(error.what(), "TimeoutException after 0:00:15.000000: realtime_connection_timeout");
    EXPECT_TRUE(QString::fromUtf8(TimeoutError(QString(), 1).what()).toLower().contains(QStringLiteral("timeout")));
}

} // namespace
} // namespace vesk
