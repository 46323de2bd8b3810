#include "native_calls_fixture.h"

#include "app/native/native_call_bootstrap.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/restricted_call_session.h"
#include "core/util/async/spawn.h"
#include "core/util/errors.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kCalls = QStringLiteral("tolvane/calls");

// A native bootstrap whose claim the test decides.
class ScriptedBootstrap final : public NativeCallBootstrap {
public:
    QCoro::Task<std::optional<JsonObject>> claim(QString action, QString callId, std::shared_ptr<TolvaneApi>) override
    {
        calls.append(QStringLiteral("claim:") + action + u':' + callId);
        return answer(refusal, reply);
    }
    QCoro::Task<void> forget(QString callId) override
    {
        calls.append(QStringLiteral("forget:") + callId);
        return done();
    }
    QCoro::Task<void> clear() override
    {
        calls.append(QStringLiteral("clear"));
        return done();
    }

    QStringList calls;
    std::optional<int> refusal;
    std::optional<JsonObject> reply;

private:
    static QCoro::Task<std::optional<JsonObject>> answer(std::optional<int> refusal, std::optional<JsonObject> reply)
    {
        if (refusal) {
            throw TolvaneApiException(*refusal, QStringLiteral("call_claim_rejected"));
        }
        co_return reply;
    }
    static QCoro::Task<void> done() { co_return; }
};

JsonObject claimReply(const QString& recipient)
{
    JsonObject scope;
    scope.insert(QStringLiteral("call_id"), QStringLiteral("c1"));
    scope.insert(QStringLiteral("recipient_id"), recipient);
    JsonObject call;
    call.insert(QStringLiteral("id"), QStringLiteral("c1"));
    call.insert(QStringLiteral("thread_id"), QStringLiteral("th-9"));
    JsonObject reply;
    reply.insert(QStringLiteral("scope"), JsonValue(scope));
    reply.insert(QStringLiteral("call"), JsonValue(call));
    return reply;
}

class RestrictedCall : public ::testing::Test {
protected:
    RestrictedCall() : f(bootstrap)
    {
        f.serve(kCalls, [](const ChannelRecord& call) {
            return call.method == u"consumeCallIntent" ? QVariant() : QVariant(true);
        });
        f.finishLoading();
    }

    void arrive(const QString& action, const QString& username = {})
    {
        QVariantMap map{{QStringLiteral("callId"), QStringLiteral("c1")}, {QStringLiteral("action"), action}};
        if (!username.isEmpty()) {
            map.insert(QStringLiteral("username"), username);
        }
        spawn(f.runtime, f.calls->handleCallChannelMethod({QStringLiteral("incomingCallIntent"), map}));
        f.settle();
    }

    std::shared_ptr<ScriptedBootstrap> bootstrap = std::make_shared<ScriptedBootstrap>();
    NativeCallsFixture f;
};

TEST_F(RestrictedCall, ClaimedAnswerOpensThePlaceholderChatWithTheLeasedSession)
{
    bootstrap->reply = claimReply(QStringLiteral("42"));
    arrive(QStringLiteral("answer"), QStringLiteral(" @anna "));
    ASSERT_EQ(f.overlays.requests.size(), 1u);
    const ChatCallOverlayRequest& request = f.overlays.requests.front();
    EXPECT_EQ(request.chat.id(), QStringLiteral("dm-th-9"));
    EXPECT_EQ(request.chat.title(), QStringLiteral("anna"));
    EXPECT_EQ(request.chat.subtitle(), QStringLiteral("Звонок"));
    EXPECT_TRUE(request.incoming);
    EXPECT_TRUE(request.autoAnswer);
    ASSERT_TRUE(f.chat->restricted);
    EXPECT_EQ(f.chat->restricted->callId(), QStringLiteral("c1"));
    EXPECT_FALSE(f.chat->restricted->closed());
    // Handled: no waiting rounds follow.
    f.advance(5'000'000, 500'000);
    EXPECT_EQ(bootstrap->calls, QStringList{QStringLiteral("claim:answer:c1")});
    EXPECT_TRUE(f.calls->openingNativeCallIntents().isEmpty());
}

TEST_F(RestrictedCall, NoUsernameGivesTheIncomingCallTitleAndAFailedOpenForgetsTheSession)
{
    bootstrap->reply = claimReply(QStringLiteral("42"));
    f.overlays.opens = false;
    arrive(QStringLiteral("answer"));
    ASSERT_FALSE(f.overlays.requests.empty());
    EXPECT_EQ(f.overlays.requests.front().chat.title(), QStringLiteral("Входящий звонок"));
    EXPECT_EQ(f.chat->restricted, nullptr);
}

TEST_F(RestrictedCall, ClaimedDeclineIsAcknowledgedAndForgotten)
{
    bootstrap->reply = claimReply(QStringLiteral("42"));
    arrive(QStringLiteral("decline"));
    EXPECT_EQ(bootstrap->calls, (QStringList{QStringLiteral("claim:decline:c1"), QStringLiteral("forget:c1")}));
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 1);
    EXPECT_TRUE(f.overlays.requests.empty());
    EXPECT_EQ(f.chat->restricted, nullptr);
}

TEST_F(RestrictedCall, RefusedClaimDiscardsTheIntentAndForgetsTheKey)
{
    for (const int status : {401, 403, 404, 409, 410}) {
        bootstrap->calls.clear();
        f.received.clear();
        bootstrap->refusal = status;
        arrive(QStringLiteral("answer"));
        EXPECT_EQ(bootstrap->calls, (QStringList{QStringLiteral("claim:answer:c1"), QStringLiteral("forget:c1")})) << status;
        EXPECT_EQ(f.count(kCalls, QStringLiteral("endCall")), 1) << status;
        EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 1) << status;
        EXPECT_TRUE(f.calls->openingNativeCallIntents().isEmpty()) << status;
    }
}

TEST_F(RestrictedCall, OtherClaimFailureKeepsWaitingForSignIn)
{
    bootstrap->refusal = 503;
    arrive(QStringLiteral("answer"));
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 0);
    f.advance(500'000, 500'000);
    EXPECT_EQ(bootstrap->calls.count(QStringLiteral("claim:answer:c1")), 2);
    EXPECT_EQ(f.calls->openingNativeCallIntents(), QSet<QString>{QStringLiteral("c1:answer")});
}

TEST_F(RestrictedCall, HeldOpenSessionForTheSameCallIsEnough)
{
    f.chat->restricted = std::make_shared<RestrictedCallSession>(f.state->api()->anonymousForCurrentBackend(),
                                                                 RestrictedCallSession::CurrentUserId(),
                                                                 claimReply(QStringLiteral("42")));
    arrive(QStringLiteral("answer"));
    EXPECT_TRUE(bootstrap->calls.isEmpty());
    EXPECT_TRUE(f.overlays.requests.empty());
    EXPECT_TRUE(f.calls->openingNativeCallIntents().isEmpty());
}

TEST(RestrictedCallSessionRead, ClaimWithoutScopeIsRefused)
{
    EXPECT_THROW(RestrictedCallSession(nullptr, {}, JsonObject()), FormatError);
}

} // namespace
} // namespace vesk::test
