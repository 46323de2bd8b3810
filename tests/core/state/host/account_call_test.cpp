#include "core/state/host/account_call.h"

#include "core/api/tolvane_api.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/one_shot.h"
#include "core/util/errors.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/core/scripted_api.h"
#include "tests/support/task_probe.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {
namespace {

enum class During { Nothing, OwnerGone, AccountSwitched, SignedOut, Disposed };
enum class Outcome { Value, Failure };

QCoro::Task<int> gated(OneShot<void> gate, Outcome outcome)
{
    QCoro::Task<void> wait = gate.wait();
    co_await std::move(wait);
    if (outcome == Outcome::Failure) {
        throw StateError(QStringLiteral("boom"));
    }
    co_return 5;
}

TEST(AccountCall, ChecksOwnerAndAccountOnceAfterTheAwait)
{
    struct Case {
        const char* name;
        During during;
        Outcome outcome;
        bool stale;
    };
    const Case cases[] = {
        {"value", During::Nothing, Outcome::Value, false},
        {"failure", During::Nothing, Outcome::Failure, false},
        {"owner gone, value", During::OwnerGone, Outcome::Value, true},
        {"owner gone, failure", During::OwnerGone, Outcome::Failure, true},
        {"other account, value", During::AccountSwitched, Outcome::Value, true},
        {"other account, failure", During::AccountSwitched, Outcome::Failure, true},
        {"signed out", During::SignedOut, Outcome::Value, true},
        {"disposed", During::Disposed, Outcome::Failure, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStateHost host;
        host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
        auto owner = std::make_unique<QObject>();
        const AccountScope scope(host, owner.get(), host.captureAccountBoundary());
        OneShot<void> gate;
        TaskProbe<AccountAnswer<int>> probe(settle<int>(scope, gated(gate, c.outcome)));
        ASSERT_FALSE(probe.done());
        switch (c.during) {
        case During::Nothing:
            break;
        case During::OwnerGone:
            owner.reset();
            break;
        case During::AccountSwitched:
            host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
            break;
        case During::SignedOut:
            host.signOut();
            break;
        case During::Disposed:
            host.dispose();
            break;
        }
        gate.complete();
        ASSERT_TRUE(probe.done());
        const AccountAnswer<int>& answer = probe.value();
        EXPECT_EQ(answer.isStale(), c.stale);
        if (c.stale) {
            EXPECT_FALSE(answer.failed());
            continue;
        }
        if (c.outcome == Outcome::Failure) {
            ASSERT_TRUE(answer.failed());
            EXPECT_THROW(answer.rethrowFailure(), StateError);
        } else {
            EXPECT_FALSE(answer.failed());
            EXPECT_EQ(answer.get(), 5);
            EXPECT_NO_THROW(answer.rethrowFailure());
        }
    }
}

TEST(AccountCall, RunsTheCallOnTheAccountBoundClient)
{
    const std::shared_ptr<ScriptedApi> api =
        ScriptedApi::create([](const QString& path) { return JsonObject{{QStringLiteral("path"), path}}; });
    FakeStateHost host(api);
    host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
    QObject owner;
    const AccountScope current(host, &owner, host.captureAccountBoundary());

    auto get = [](TolvaneApi& client) { return client.getJson(QStringLiteral("/a/")); };
    QCoro::Task<AccountAnswer<JsonObject>> call = accountCall<JsonObject>(current, get);
    const AccountAnswer<JsonObject> answer = blockingWait(std::move(call));
    ASSERT_FALSE(answer.isStale());
    ASSERT_FALSE(answer.failed());
    EXPECT_EQ(answer.get().value(u"path").toString(), QStringLiteral("/a/"));

    // A scope of an account that is no longer current: stale, and the bound
    // client never lets the request through.
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    QCoro::Task<AccountAnswer<JsonObject>> late = accountCall<JsonObject>(current, get);
    EXPECT_TRUE(blockingWait(std::move(late)).isStale());
    EXPECT_EQ(api->paths, QStringList({QStringLiteral("/a/")}));

    // A call that throws before it starts is a failure of the current account.
    const AccountScope fresh(host, &owner, host.captureAccountBoundary());
    auto refused = [](TolvaneApi&) -> QCoro::Task<JsonObject> { throw ArgumentError(QStringLiteral("bad path")); };
    QCoro::Task<AccountAnswer<JsonObject>> early = accountCall<JsonObject>(fresh, refused);
    const AccountAnswer<JsonObject> refusal = blockingWait(std::move(early));
    ASSERT_TRUE(refusal.failed());
    EXPECT_THROW(refusal.rethrowFailure(), ArgumentError);
}

TEST(AccountCall, AVoidCallAnswersDoneFailedOrStale)
{
    FakeStateHost host;
    host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
    QObject owner;
    const AccountScope scope(host, &owner, host.captureAccountBoundary());
    OneShot<void> gate;
    TaskProbe<AccountAnswer<void>> probe(settle<void>(scope, gate.wait()));
    gate.complete();
    ASSERT_TRUE(probe.done());
    EXPECT_FALSE(probe.value().isStale());
    EXPECT_FALSE(probe.value().failed());
}

} // namespace
} // namespace vesk::test
