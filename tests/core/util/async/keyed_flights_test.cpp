#include "core/util/async/keyed_flights.h"

#include "core/util/async/blocking_wait.h"
#include "core/util/async/one_shot.h"
#include "core/util/errors.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

QCoro::Task<int> awaitGate(OneShot<int> gate, int* starts)
{
    ++*starts;
    co_return co_await gate.wait();
}

TEST(KeyedFlightsTest, CallersOfOneKeyShareOneBodyUntilItEnds)
{
    KeyedFlights<int> flights;
    OneShot<int> gate;
    int starts = 0;
    const auto start = [&] { return awaitGate(gate, &starts); };
    test::TaskProbe<int> first(flights.run(QStringLiteral("k"), start));
    test::TaskProbe<int> second(flights.run(QStringLiteral("k"), start));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(flights.contains(QStringLiteral("k")));
    gate.complete(7);
    ASSERT_TRUE(first.done() && second.done());
    EXPECT_EQ(first.value(), 7);
    EXPECT_EQ(second.value(), 7);
    EXPECT_FALSE(flights.contains(QStringLiteral("k")));
    // After the end a new run starts a fresh body (the gate is already set).
    EXPECT_EQ(blockingWait(flights.run(QStringLiteral("k"), start)), 7);
    EXPECT_EQ(starts, 2);
}

TEST(KeyedFlightsTest, AnOlderBodyNeverRemovesTheNewerEntryAndFailuresReachEveryCaller)
{
    KeyedFlights<int> flights;
    OneShot<int> oldGate;
    OneShot<int> newGate;
    int starts = 0;
    test::TaskProbe<int> old(flights.run(QStringLiteral("k"), [&] { return awaitGate(oldGate, &starts); }));
    flights.clear();
    test::TaskProbe<int> fresh(flights.run(QStringLiteral("k"), [&] { return awaitGate(newGate, &starts); }));
    test::TaskProbe<int> joined(flights.run(QStringLiteral("k"), [&] { return awaitGate(oldGate, &starts); }));
    EXPECT_EQ(starts, 2);
    oldGate.complete(1);
    EXPECT_EQ(old.value(), 1);
    EXPECT_TRUE(flights.contains(QStringLiteral("k")));
    newGate.fail(std::make_exception_ptr(StateError(QStringLiteral("boom"))));
    EXPECT_EQ(fresh.errorText(), QStringLiteral("Bad state: boom"));
    EXPECT_EQ(joined.errorText(), QStringLiteral("Bad state: boom"));
    EXPECT_FALSE(flights.contains(QStringLiteral("k")));
}

} // namespace
} // namespace vesk
