#include "core/api/recommendations/recommendation_engagement_tracker.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

class EngagementTest : public ::testing::Test {
protected:
    // A sample `stepMs` after the last one.
    void step(qint64 stepMs, bool engaged = true, std::optional<qint64> position = std::nullopt,
              qint64 duration = 10'000)
    {
        clock.advance(stepMs * 1000);
        tracker.sample(engaged, duration, std::nullopt, position);
    }

    void playFor(qint64 ms, qint64 every = 250)
    {
        for (qint64 done = 0; done < ms; done += every) {
            step(every);
        }
    }

    FakeClock clock{Instant::fromMicros(1'700'000'000'000'000)};
    RecommendationEngagementTracker tracker{clock};
};

TEST_F(EngagementTest, OnlyContinuousEngagedTimeCounts)
{
    step(0);
    playFor(1000);
    EXPECT_EQ(tracker.engagedMs(), 1000);
    step(501); // a pause longer than 500 ms adds nothing
    EXPECT_EQ(tracker.engagedMs(), 1000);
    step(250, false);
    step(250);
    EXPECT_EQ(tracker.engagedMs(), 1000);
    step(250);
    EXPECT_EQ(tracker.engagedMs(), 1250);
}

TEST_F(EngagementTest, PlaybackPositionMustMoveWithTheWallClock)
{
    step(0, true, 0);
    for (qint64 position = 250; position <= 1000; position += 250) {
        step(250, true, position);
    }
    EXPECT_EQ(tracker.engagedMs(), 1000);
    step(250, true, 6'000); // a jump of 5 s
    EXPECT_EQ(tracker.engagedMs(), 1000);
    step(250, true, 6'000); // frozen
    step(250, true, 6'000);
    EXPECT_EQ(tracker.engagedMs(), 1000);
    step(250, true, 6'700); // 700 ms after 750 ms of wall time: credited 700
    EXPECT_EQ(tracker.engagedMs(), 1700);
    step(100, true, 7'300); // 600 ms in 100 ms of wall time: more than 400 ms ahead
    EXPECT_EQ(tracker.engagedMs(), 1700);
}

TEST_F(EngagementTest, PeriodicResultsUpToThree)
{
    step(0);
    playFor(11'750);
    EXPECT_FALSE(tracker.take().has_value());
    playFor(250);
    const auto first = tracker.take();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->eventType, QStringLiteral("complete")); // 12 s of a 10 s item
    EXPECT_EQ(first->engagedMs, 12'000);
    EXPECT_DOUBLE_EQ(first->completionRatio, 1.0);
    playFor(12'000);
    ASSERT_TRUE(tracker.take().has_value());
    playFor(12'000);
    ASSERT_TRUE(tracker.take().has_value());
    playFor(12'000);
    EXPECT_FALSE(tracker.take().has_value());
    EXPECT_FALSE(tracker.take(false, true).has_value());
    EXPECT_EQ(tracker.emitted(), 3);
}

TEST_F(EngagementTest, DwellBelowNinetyPercent)
{
    step(0, true, std::nullopt, 100'000);
    for (int i = 0; i < 48; ++i) {
        step(250, true, std::nullopt, 100'000);
    }
    const auto result = tracker.take();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eventType, QStringLiteral("dwell"));
    EXPECT_EQ(result->mediaDurationMs, 100'000);
    EXPECT_DOUBLE_EQ(result->completionRatio, 0.12);
}

TEST_F(EngagementTest, LeavingGivesSkipDwellOrNothing)
{
    const auto leaveAfter = [](qint64 ms) {
        FakeClock clock;
        RecommendationEngagementTracker tracker(clock);
        tracker.sample(true, 10'000);
        for (qint64 done = 0; done < ms; done += 200) {
            clock.advance(200'000);
            tracker.sample(true, 10'000);
        }
        const auto result = tracker.take(true, true);
        return result ? result->eventType : QStringLiteral("nothing");
    };
    EXPECT_EQ(leaveAfter(1'200), QStringLiteral("skip"));
    EXPECT_EQ(leaveAfter(2'000), QStringLiteral("dwell"));
    EXPECT_EQ(leaveAfter(200), QStringLiteral("nothing"));
}

TEST_F(EngagementTest, LeavingAfterAPeriodicResultNeedsAnotherSecond)
{
    step(0);
    playFor(12'000);
    ASSERT_TRUE(tracker.take().has_value());
    playFor(750);
    EXPECT_FALSE(tracker.take(false, true).has_value());
    playFor(250);
    const auto last = tracker.take(true, true);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->eventType, QStringLiteral("complete"));
}

} // namespace
} // namespace vesk
