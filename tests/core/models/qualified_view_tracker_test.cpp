#include "core/models/continuous_qualified_view_tracker.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;

namespace {

constexpr qint64 kStart = 1'700'000'000'000'000;

Instant at(double seconds)
{
    return Instant::fromMicros(kStart + static_cast<qint64>(seconds * 1'000'000));
}

struct Step {
    bool visible;
    double t;
    bool qualifies;
};

void run(ContinuousQualifiedViewTracker& tracker, std::initializer_list<Step> steps)
{
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "visible " << s.visible << " at " << s.t);
        EXPECT_EQ(tracker.update(s.visible, at(s.t)), s.qualifies);
    }
}

TEST(ContinuousQualifiedViewTracker, QualifiesOnceAfterOneSecond)
{
    ContinuousQualifiedViewTracker tracker;
    EXPECT_EQ(tracker.requiredVisibleMicros(), 1'000'000);
    run(tracker, {{true, 0, false}, {true, 0.5, false}, {true, 1.0, true}, {true, 5, false}});
    EXPECT_TRUE(tracker.qualified());
}

TEST(ContinuousQualifiedViewTracker, InterruptionRestartsTheRun)
{
    ContinuousQualifiedViewTracker tracker;
    run(tracker, {{true, 0, false}, {false, 0.6, false}, {true, 0.8, false}, {true, 1.5, false}, {true, 1.8, true}});
}

TEST(ContinuousQualifiedViewTracker, ClockGoingBackRestartsTheRun)
{
    ContinuousQualifiedViewTracker tracker;
    run(tracker, {{true, 10, false}, {true, 9, false}, {true, 9.99, false}, {true, 10, true}});
}

TEST(ContinuousQualifiedViewTracker, ResetKeepsOrClearsQualification)
{
    ContinuousQualifiedViewTracker tracker;
    run(tracker, {{true, 0, false}, {true, 1, true}});
    tracker.reset();
    EXPECT_FALSE(tracker.visibleSince());
    run(tracker, {{true, 2, false}, {true, 3, false}, {true, 4, false}});
    tracker.reset({.clearQualification = true});
    EXPECT_FALSE(tracker.qualified());
    run(tracker, {{true, 5, false}, {true, 5.999999, false}, {true, 6, true}});

    ContinuousQualifiedViewTracker running;
    run(running, {{true, 0, false}});
    running.reset();
    run(running, {{true, 0.9, false}, {true, 1.2, false}, {true, 1.9, true}});
}

TEST(ContinuousQualifiedViewTracker, InjectedClockServesUpdatesWithoutTime)
{
    FakeClock clock(at(0));
    ContinuousQualifiedViewTracker tracker(clock, 2'000'000);
    EXPECT_FALSE(tracker.update(true));
    clock.advance(1'999'999);
    EXPECT_FALSE(tracker.update(true));
    clock.advance(1);
    EXPECT_TRUE(tracker.update(true));

    // Instants at the ends of the range do not overflow.
    ContinuousQualifiedViewTracker extremes(clock);
    EXPECT_FALSE(extremes.update(true, Instant::fromMicros(std::numeric_limits<qint64>::min())));
    EXPECT_TRUE(extremes.update(true, Instant::fromMicros(std::numeric_limits<qint64>::max())));
}

} // namespace
