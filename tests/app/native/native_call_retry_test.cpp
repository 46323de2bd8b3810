#include "app/native/direct_call_resume_policy.h"
#include "app/native/native_call_retry.h"

#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vesk {
namespace {

struct DelayCase {
    int attempt;
    std::optional<qint64> retryAfterMicros;
    qint64 expectedMillis;
};

class TransientDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(TransientDelay, BaseDoublesIsClampedAndGetsClockJitter)
{
    const DelayCase row = GetParam();
    // 1 234 567 µs → jitter 1 234 567 mod 250 = 67 ms.
    FakeClock clock(Instant::fromMicros(1'234'567));
    EXPECT_EQ(nativeCallTransientRetryDelay(row.attempt, clock, row.retryAfterMicros), (row.expectedMillis + 67) * 1000);
}

INSTANTIATE_TEST_SUITE_P(Rows, TransientDelay,
                         ::testing::Values(DelayCase{-1, std::nullopt, 500}, DelayCase{0, std::nullopt, 500},
                                           DelayCase{1, std::nullopt, 1000}, DelayCase{3, std::nullopt, 4000},
                                           DelayCase{4, std::nullopt, 8000}, DelayCase{7, std::nullopt, 8000},
                                           DelayCase{0, 45'000'000, 30'000}, DelayCase{2, 3'500'000, 3500},
                                           DelayCase{4, 100'000, 8000}));

TEST(TransientDelay, AttemptSevenEqualsAttemptFour)
{
    FakeClock clock(Instant::fromMicros(42'000'999));
    EXPECT_EQ(nativeCallTransientRetryDelay(7, clock), nativeCallTransientRetryDelay(4, clock));
}

struct Backoff {
    FakeClock clock;
    FakeTimerSource timers{clock};
    int fetches = 0;
    std::vector<ChatCallFetchResult> script;

    std::function<QCoro::Task<ChatCallFetchResult>()> fetch()
    {
        return [this]() {
            const ChatCallFetchResult result = script.at(std::min<size_t>(size_t(fetches), script.size() - 1));
            ++fetches;
            return answer(result);
        };
    }
    static QCoro::Task<ChatCallFetchResult> answer(ChatCallFetchResult result) { co_return result; }

    // Runs the backoff with fake time that moves whenever it waits.
    ChatCallFetchResult run(int maximum, std::function<bool()> shouldContinue = {})
    {
        auto result = std::make_shared<std::optional<ChatCallFetchResult>>();
        auto driver = [](QCoro::Task<ChatCallFetchResult> task,
                         std::shared_ptr<std::optional<ChatCallFetchResult>> out) -> QCoro::Task<void> {
            *out = co_await task;
        };
        QCoro::Task<void> running = driver(resolveNativeCallStateWithBackoff(fetch(), maximum, std::move(shouldContinue), clock, timers), result);
        for (int i = 0; i < 1000 && !*result; ++i) {
            QCoreApplication::processEvents();
            if (const std::optional<qint64> next = timers.nextDeadline()) {
                clock.setMonotonic(std::max(*next, clock.monotonicMicros()));
            }
        }
        blockingWait(std::move(running));
        return **result;
    }
};

ChatCallFetchResult withDisposition(ChatCallFetchDisposition disposition)
{
    ChatCallFetchResult result;
    result.disposition = disposition;
    return result;
}

TEST(ResolveNativeCallState, AttemptsAreClampedToOneAndSixteen)
{
    Backoff none;
    none.script = {withDisposition(ChatCallFetchDisposition::TransientFailure)};
    EXPECT_EQ(none.run(0).disposition, ChatCallFetchDisposition::TransientFailure);
    EXPECT_EQ(none.fetches, 1);

    Backoff many;
    many.script = {withDisposition(ChatCallFetchDisposition::TransientFailure)};
    EXPECT_EQ(many.run(40).disposition, ChatCallFetchDisposition::TransientFailure);
    EXPECT_EQ(many.fetches, 16);
}

TEST(ResolveNativeCallState, StopsAtTheFirstResultThatIsNotTransient)
{
    for (const ChatCallFetchDisposition last :
         {ChatCallFetchDisposition::Success, ChatCallFetchDisposition::TerminalFailure}) {
        Backoff backoff;
        backoff.script = {withDisposition(ChatCallFetchDisposition::TransientFailure),
                          withDisposition(ChatCallFetchDisposition::TransientFailure), withDisposition(last)};
        EXPECT_EQ(backoff.run(8).disposition, last);
        EXPECT_EQ(backoff.fetches, 3);
    }
}

TEST(ResolveNativeCallState, ShouldContinueIsAskedBeforeEveryFetch)
{
    Backoff backoff;
    backoff.script = {withDisposition(ChatCallFetchDisposition::TransientFailure)};
    int asked = 0;
    const ChatCallFetchResult result = backoff.run(8, [&asked] { return ++asked <= 2; });
    EXPECT_EQ(backoff.fetches, 2);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(result.disposition, ChatCallFetchDisposition::TransientFailure);

    Backoff never;
    never.script = {withDisposition(ChatCallFetchDisposition::Success)};
    EXPECT_EQ(never.run(8, [] { return false; }).disposition, ChatCallFetchDisposition::TransientFailure);
    EXPECT_EQ(never.fetches, 0);
}

struct PlanCase {
    const char* action;
    bool claimed;
    const char* direction;
    std::optional<bool> isCaller;
    bool localOwner;
    const char* status;
    DirectCallResumePlan expected;
};

class ResumePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ResumePlan, FollowsTheDecisionTable)
{
    const PlanCase row = GetParam();
    EXPECT_EQ(DirectCallResumePolicy::resolve(QString::fromUtf8(row.action), row.claimed, QString::fromUtf8(row.direction),
                                              row.isCaller, row.localOwner, QString::fromUtf8(row.status)),
              row.expected);
}

// {incoming, autoAnswer, resumeActive, terminal, answeredElsewhere}
INSTANTIATE_TEST_SUITE_P(
    Rows, ResumePlan,
    ::testing::Values(PlanCase{" Answer ", false, "", std::nullopt, false, "ringing", {true, true, false, false, false}},
                      PlanCase{"open", false, "", std::nullopt, false, "ringing", {false, false, false, false, false}},
                      PlanCase{"open", false, "", false, false, "active", {true, true, true, false, false}},
                      PlanCase{"open", false, " OUTGOING ", false, false, "active", {false, false, true, false, false}},
                      PlanCase{"answer", true, "incoming", false, false, "ACTIVE", {true, false, false, false, true}},
                      PlanCase{"answer", true, "incoming", false, true, "active", {true, true, true, false, false}},
                      PlanCase{"decline", false, "", std::nullopt, false, " timed_out ", {true, false, false, true, false}}));

} // namespace
} // namespace vesk
