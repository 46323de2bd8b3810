#include "core/util/clock.h"

#include "core/util/errors.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace vesk {
namespace {

TEST(SystemClock, WallTimeAgreesWithQtAndMonotonicNeverGoesBack)
{
    Clock& clock = SystemClock::system();
    EXPECT_EQ(&clock, &SystemClock::system());
    const qint64 qtMillis = QDateTime::currentMSecsSinceEpoch();
    EXPECT_NEAR(double(clock.now().millis()), double(qtMillis), 5000.0);
    qint64 previous = clock.monotonicMicros();
    for (int i = 0; i < 1000; ++i) {
        const qint64 current = clock.monotonicMicros();
        ASSERT_GE(current, previous);
        previous = current;
    }
}

TEST(FakeClock, MovesOnlyWhenTold)
{
    FakeClock clock(Instant::fromSeconds(100), 5);
    EXPECT_EQ(clock.now(), Instant::fromSeconds(100));
    EXPECT_EQ(clock.monotonicMicros(), 5);

    clock.advance(250);
    EXPECT_EQ(clock.now().micros(), 100'000'250);
    EXPECT_EQ(clock.monotonicMicros(), 255);

    // The wall clock may be set back; monotonic time stays.
    clock.setNow(Instant::fromSeconds(1));
    EXPECT_EQ(clock.now(), Instant::fromSeconds(1));
    EXPECT_EQ(clock.monotonicMicros(), 255);

    clock.setMonotonic(1000);
    EXPECT_EQ(clock.monotonicMicros(), 1000);
    EXPECT_EQ(clock.now(), Instant::fromSeconds(1));
}

TEST(FakeClock, RefusesToTurnMonotonicTimeBack)
{
    FakeClock clock(Instant(), 100);
    EXPECT_THROW(clock.advance(-1), ArgumentError);
    EXPECT_THROW(clock.setMonotonic(99), ArgumentError);
    EXPECT_EQ(clock.monotonicMicros(), 100);
    EXPECT_EQ(clock.now(), Instant());
}

TEST(FakeClock, ListenersRunAfterEveryChangeAndSeeTheNewTime)
{
    FakeClock clock;
    std::vector<qint64> seen;
    clock.addAdvanceListener([&] { seen.push_back(clock.monotonicMicros()); });
    clock.advance(10);
    clock.setMonotonic(40);
    clock.setNow(Instant::fromMicros(7));
    EXPECT_EQ(seen, (std::vector<qint64>{10, 40, 40}));
}

TEST(FakeClock, ListenersMayChangeTheClockAndTheListenerList)
{
    FakeClock clock;
    std::vector<int> calls;
    FakeClock::ListenerId second = 0;
    // The first listener removes the second before it runs and advances
    // once more on the first change, as a fake timer firing a timer would.
    clock.addAdvanceListener([&] {
        calls.push_back(1);
        clock.removeAdvanceListener(second);
        if (clock.monotonicMicros() == 10) {
            clock.advance(5);
        }
    });
    second = clock.addAdvanceListener([&] { calls.push_back(2); });
    clock.advance(10);
    EXPECT_EQ(clock.monotonicMicros(), 15);
    EXPECT_EQ(calls, (std::vector<int>{1, 1}));

    const FakeClock::ListenerId third = clock.addAdvanceListener([&] { calls.push_back(3); });
    clock.advance(1);
    clock.removeAdvanceListener(third);
    clock.advance(1);
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1, 3, 1}));
}

TEST(IncreasingMicros, NeverRepeatsOnAFrozenClockAndFollowsItWhenItMoves)
{
    FakeClock clock(Instant::fromMicros(1000));
    IncreasingMicros ids(clock);
    EXPECT_EQ(ids.next(), 1000);
    EXPECT_EQ(ids.next(), 1001);
    EXPECT_EQ(ids.next(), 1002);
    clock.advance(4000);
    EXPECT_EQ(ids.next(), 5000);
    // A wall clock set back does not make identifiers go back.
    clock.setNow(Instant::fromMicros(10));
    EXPECT_EQ(ids.next(), 5001);
    clock.setNow(Instant::fromMicros(9000));
    EXPECT_EQ(ids.next(), 9000);
}

TEST(IncreasingMicros, ThreadsSharingOneSourceGetDistinctValues)
{
    FakeClock clock(Instant::fromMicros(1'700'000'000'000'000));
    IncreasingMicros ids(clock);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 20000;
    std::vector<std::vector<qint64>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, &out = results[t]] {
            out.reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i) {
                out.push_back(ids.next());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<qint64> all;
    for (const auto& values : results) {
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        all.insert(values.begin(), values.end());
    }
    EXPECT_EQ(all.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(*all.begin(), 1'700'000'000'000'000);
    EXPECT_EQ(*all.rbegin(), 1'700'000'000'000'000 + kThreads * kPerThread - 1);
}

} // namespace
} // namespace vesk
