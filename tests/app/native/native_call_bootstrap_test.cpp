#include "native_calls_fixture.h"

#include "app/native/native_call_bootstrap.h"
#include "core/util/async/spawn.h"

#include <QTest>
#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kBootstrap = QStringLiteral("tolvane/call_bootstrap");

class BootstrapClaims : public ::testing::Test {
protected:
    BootstrapClaims()
    {
        f.serve(kBootstrap, [](const ChannelRecord& call) {
            if (call.method == u"claim") {
                return QVariant(QVariantMap{{QStringLiteral("grant_id"), QStringLiteral("g-1")},
                                            {QStringLiteral("call_id"), call.arguments.toMap().value(QStringLiteral("callId"))}});
            }
            return QVariant(true);
        });
    }

    // Runs one claim to its end; the service is unreachable here, so every
    // claim that reaches it fails.
    bool claimFails(const QString& action, const QString& callId)
    {
        auto finished = std::make_shared<std::optional<bool>>();
        auto run = [](ChannelNativeCallBootstrap* bootstrap, QString act, QString call, std::shared_ptr<TolvaneApi> api,
                      std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
            try {
                const std::optional<JsonObject> reply = co_await bootstrap->claim(act, call, api);
                *out = !reply.has_value();
            } catch (...) {
                *out = true;
            }
        };
        spawn(f.runtime, run(&bootstrap, action, callId, api, finished));
        // The refused connection comes from the real loopback (its host
        // lookup runs on a worker): give it real time as well as fake time.
        for (int i = 0; i < 1000 && !*finished; ++i) {
            f.advance(100'000);
            if (!*finished) {
                QTest::qWait(2);
            }
        }
        return finished->value_or(false);
    }

    NativeCallsFixture f;
    ChannelNativeCallBootstrap bootstrap{&f.hostMessenger, f.clock, *f.timers};
    std::shared_ptr<TolvaneApi> api = f.state->api()->anonymousForCurrentBackend();
};

TEST_F(BootstrapClaims, NativeClaimIsReusedForTheSameCallAndActionUntilForgotten)
{
    EXPECT_TRUE(claimFails(QStringLiteral("answer"), QStringLiteral("c1")));
    EXPECT_TRUE(claimFails(QStringLiteral("answer"), QStringLiteral("c1")));
    EXPECT_EQ(f.count(kBootstrap, QStringLiteral("claim")), 1);
    EXPECT_EQ(bootstrap.pendingClaimCount(), 1);

    EXPECT_TRUE(claimFails(QStringLiteral("decline"), QStringLiteral("c1")));
    EXPECT_EQ(f.count(kBootstrap, QStringLiteral("claim")), 2);

    spawn(f.runtime, bootstrap.forget(QStringLiteral("c1")));
    f.settle();
    EXPECT_EQ(bootstrap.pendingClaimCount(), 0);
    EXPECT_EQ(f.count(kBootstrap, QStringLiteral("forget")), 1);
    EXPECT_TRUE(claimFails(QStringLiteral("answer"), QStringLiteral("c1")));
    EXPECT_EQ(f.count(kBootstrap, QStringLiteral("claim")), 3);
}

TEST_F(BootstrapClaims, AtMostFourClaimsAreKeptAndOldOnesExpire)
{
    for (const char* call : {"c1", "c2", "c3", "c4", "c5"}) {
        EXPECT_TRUE(claimFails(QStringLiteral("answer"), QString::fromUtf8(call)));
    }
    EXPECT_EQ(bootstrap.pendingClaimCount(), 4);
    // The oldest went first.
    EXPECT_TRUE(claimFails(QStringLiteral("answer"), QStringLiteral("c1")));
    EXPECT_EQ(f.count(kBootstrap, QStringLiteral("claim")), 6);

    f.clock.advance(121'000'000);
    EXPECT_TRUE(claimFails(QStringLiteral("answer"), QStringLiteral("c9")));
    EXPECT_EQ(bootstrap.pendingClaimCount(), 1);

    spawn(f.runtime, bootstrap.clear());
    f.settle();
    EXPECT_EQ(bootstrap.pendingClaimCount(), 0);
    EXPECT_EQ(f.count(kBootstrap, QStringLiteral("clear")), 1);
}

TEST_F(BootstrapClaims, NoNativeClaimIsNone)
{
    ChannelNativeCallBootstrap unserved{&f.inboundMessenger, f.clock, *f.timers};
    auto reply = std::make_shared<std::optional<std::optional<JsonObject>>>();
    auto run = [](ChannelNativeCallBootstrap* b, std::shared_ptr<TolvaneApi> client,
                  std::shared_ptr<std::optional<std::optional<JsonObject>>> out) -> QCoro::Task<void> {
        *out = co_await b->claim(QStringLiteral("answer"), QStringLiteral("c1"), client);
    };
    spawn(f.runtime, run(&unserved, api, reply));
    f.settle();
    ASSERT_TRUE(reply->has_value());
    EXPECT_FALSE(reply->value().has_value());
    EXPECT_EQ(unserved.pendingClaimCount(), 0);
}

} // namespace
} // namespace vesk::test
