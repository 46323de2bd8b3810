#include "core/util/async/cancellation_token.h"

#include "async_test_support.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/shared_task.h"
#include "core/util/async/with_cancellation.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace vesk {
namespace {

TEST(CancellationToken, CallbacksRunOnceInRegistrationOrder)
{
    CancellationSource source;
    const auto token = source.token();
    QStringList calls;
    auto first = token.onCancelled([&] { calls << QStringLiteral("first"); });
    auto second = token.onCancelled([&] { calls << QStringLiteral("second"); });
    EXPECT_FALSE(token.isCancelled());

    EXPECT_TRUE(source.cancel(QStringLiteral("signed out")));
    EXPECT_FALSE(source.cancel(QStringLiteral("again")));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(token.isCancelled());
    EXPECT_TRUE(source.isCancelled());
    EXPECT_EQ(token.reason(), QStringLiteral("signed out"));
}

TEST(CancellationToken, DroppedOrResetRegistrationsAreNotCalled)
{
    CancellationSource source;
    int calls = 0;
    { auto dropped = source.token().onCancelled([&] { ++calls; }); }
    auto reset = source.token().onCancelled([&] { ++calls; });
    reset.reset();
    std::optional<CancellationRegistration> removedByEarlier;
    auto remover = source.token().onCancelled([&] { removedByEarlier.reset(); });
    removedByEarlier = source.token().onCancelled([&] { ++calls; });
    source.cancel();
    EXPECT_EQ(calls, 0);
}

TEST(CancellationToken, RegisteringAfterCancellationRunsAtOnce)
{
    CancellationSource source;
    source.cancel();
    int calls = 0;
    auto registration = source.token().onCancelled([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(CancellationToken, ThrowIfCancelledThrowsCancelledErrorWithTheReason)
{
    CancellationSource source;
    const auto token = source.token();
    EXPECT_NO_THROW(token.throwIfCancelled());
    source.cancel(QStringLiteral("account changed"));
    try {
        token.throwIfCancelled();
        FAIL() << "expected CancelledError";
    } catch (const CancelledError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("account changed"));
        EXPECT_EQ(error.toString(), QStringLiteral("Cancelled: account changed"));
    }
    EXPECT_EQ(CancelledError().toString(), QStringLiteral("Cancelled"));
}

TEST(CancellationToken, ADefaultTokenIsNeverCancelled)
{
    const CancellationToken token;
    EXPECT_FALSE(token.canBeCancelled());
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());
    int calls = 0;
    auto registration = token.onCancelled([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(CancellationSource().token().canBeCancelled());
}

TEST(CancellationToken, WhenCancelledResumesAtCancellation)
{
    CancellationSource source;
    auto waiting = source.token().whenCancelled();
    EXPECT_FALSE(waiting.isReady());
    source.cancel();
    EXPECT_TRUE(waiting.isReady());
    EXPECT_TRUE(source.token().whenCancelled().isReady());
}

TEST(CancellationToken, AThrowingCallbackDoesNotStopTheOthers)
{
    CancellationSource source;
    int calls = 0;
    auto bad = source.token().onCancelled([] { throw std::runtime_error("first"); });
    auto worse = source.token().onCancelled([] { throw std::runtime_error("second"); });
    auto good = source.token().onCancelled([&] { ++calls; });
    try {
        source.cancel();
        FAIL() << "expected the first callback's error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(source.isCancelled());
}

TEST(WithCancellation, CancellationStopsTheWaitButNotTheWork)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    CancellationSource source;
    SharedTask<int> work;
    auto body = [&] { return test::valueAfter(&timers, 100, 8); };
    auto cancellable = withCancellation(work.run(body), source.token());
    auto other = work.run(body);
    source.cancel(QStringLiteral("closed"));
    ASSERT_TRUE(cancellable.isReady());
    EXPECT_EQ(test::errorMessageOf(cancellable), QStringLiteral("closed"));
    EXPECT_THROW(blockingWait(withCancellation(work.run(body), source.token())), CancelledError);

    clock.advance(100);
    EXPECT_EQ(blockingWait(std::move(other)), 8);
}

TEST(WithCancellation, WorkThatEndsFirstGivesItsValue)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    CancellationSource source;
    auto value = withCancellation(test::valueAfter(&timers, 10, 4), source.token());
    clock.advance(10);
    EXPECT_EQ(blockingWait(std::move(value)), 4);
    EXPECT_TRUE(source.cancel());
}

} // namespace
} // namespace vesk
