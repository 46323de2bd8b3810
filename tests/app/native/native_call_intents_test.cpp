#include "native_calls_fixture.h"

#include "core/util/async/spawn.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kCalls = QStringLiteral("tolvane/calls");

class CallIntents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The native call screen: every request succeeds.
        f.serve(kCalls, [](const ChannelRecord& call) {
            return call.method == u"consumeCallIntent" ? QVariant() : QVariant(true);
        });
    }

    void arrive(NativeCallIntent intent)
    {
        QVariantMap map;
        for (auto it = intent.cbegin(); it != intent.cend(); ++it) {
            map.insert(it.key(), it.value());
        }
        spawn(f.runtime, f.calls->handleCallChannelMethod({QStringLiteral("incomingCallIntent"), map}));
        f.settle();
    }

    [[nodiscard]] int chatCalls(const QString& prefix) const
    {
        int found = 0;
        for (const QString& call : f.chat->calls) {
            found += call.startsWith(prefix) ? 1 : 0;
        }
        return found;
    }

    NativeCallsFixture f;
};

TEST_F(CallIntents, EndWhileLoadingEndsNativelyOnceThenOnTheServerWhenSignedIn)
{
    arrive({{QStringLiteral("callId"), QStringLiteral("c1")},
            {QStringLiteral("action"), QStringLiteral("end")},
            {QStringLiteral("threadId"), QStringLiteral("t1")},
            {QStringLiteral("eventId"), QStringLiteral("e1")}});
    EXPECT_EQ(f.count(kCalls, QStringLiteral("endCall")), 1);
    EXPECT_EQ(f.controls, QStringList{QStringLiteral("end")});

    f.advance(2'000'000);
    EXPECT_TRUE(f.chat->calls.isEmpty());
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 0);
    EXPECT_EQ(f.calls->openingNativeCallIntents(), QSet<QString>{QStringLiteral("c1:end")});

    f.finishLoading();
    f.signIn();
    f.advance(500'000);
    EXPECT_EQ(f.chat->calls, QStringList{QStringLiteral("endChatCall:t1:c1:system_hangup")});
    EXPECT_EQ(f.count(kCalls, QStringLiteral("endCall")), 1);
    ASSERT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 1);
    const QVariantMap ack = f.received[kCalls].last().arguments.toMap();
    EXPECT_EQ(ack.value(QStringLiteral("callId")), QStringLiteral("c1"));
    EXPECT_EQ(ack.value(QStringLiteral("eventId")), QStringLiteral("e1"));
    EXPECT_TRUE(f.calls->openingNativeCallIntents().isEmpty());
}

TEST_F(CallIntents, DeclineThatKeepsFailingIsAcknowledgedAfterItsEighthTry)
{
    f.finishLoading();
    f.signIn();
    f.chat->endDelivered = false;
    arrive({{QStringLiteral("callId"), QStringLiteral("c2")},
            {QStringLiteral("action"), QStringLiteral("decline")},
            {QStringLiteral("threadId"), QStringLiteral("t2")}});
    f.advance(60'000'000, 250'000);
    EXPECT_EQ(chatCalls(QStringLiteral("endChatCall:t2:c2:declined")), 8);
    EXPECT_EQ(f.chat->calls.size(), 8);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 1);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("clearIncomingCallNotification")), 8);
    EXPECT_TRUE(f.calls->openingNativeCallIntents().isEmpty());
}

TEST_F(CallIntents, DeliveredDeclineIsAcknowledgedAtOnce)
{
    f.finishLoading();
    f.signIn();
    arrive({{QStringLiteral("callId"), QStringLiteral("c2")},
            {QStringLiteral("action"), QStringLiteral("decline")},
            {QStringLiteral("threadId"), QStringLiteral("t2")}});
    f.advance(1'000'000);
    EXPECT_EQ(f.chat->calls.size(), 1);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 1);
}

TEST_F(CallIntents, SameAnswerTwiceWhileTheFirstRunsIsHandledOnce)
{
    f.finishLoading();
    f.signIn();
    f.chat->inbox = {chatWithId(QStringLiteral("t3"))};
    ChatCallFetchResult transient;
    f.chat->fetchResults = {transient, fetchedCall(QStringLiteral("ringing"))};
    const NativeCallIntent intent{{QStringLiteral("callId"), QStringLiteral("c3")},
                                  {QStringLiteral("action"), QStringLiteral("answer")},
                                  {QStringLiteral("threadId"), QStringLiteral("t3")}};
    arrive(intent);
    arrive(intent);
    EXPECT_EQ(f.calls->openingNativeCallIntents().size(), 1);
    f.advance(5'000'000);

    ASSERT_EQ(f.overlays.requests.size(), 1u);
    const ChatCallOverlayRequest& request = f.overlays.requests.front();
    EXPECT_EQ(request.chat.id(), QStringLiteral("t3"));
    EXPECT_EQ(request.callId, QStringLiteral("c3"));
    EXPECT_TRUE(request.incoming);
    EXPECT_TRUE(request.autoAnswer);
    EXPECT_FALSE(request.resumeActive);
    ASSERT_TRUE(request.initialSession);
    EXPECT_EQ(f.bannerHides, 1);
    EXPECT_EQ(chatCalls(QStringLiteral("fetch:t3:c3")), 2);
    // The call screen acknowledges an answer itself.
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 0);
    EXPECT_TRUE(f.calls->openingNativeCallIntents().isEmpty());
}

TEST_F(CallIntents, IntentWhoseChatNeverAppearsIsDiscardedAfterItsNetworkTries)
{
    f.finishLoading();
    f.signIn();
    arrive({{QStringLiteral("callId"), QStringLiteral("c4")},
            {QStringLiteral("action"), QStringLiteral("open")},
            {QStringLiteral("username"), QStringLiteral("@anna")}});
    f.advance(60'000'000, 250'000);
    EXPECT_EQ(chatCalls(QStringLiteral("pulse")), 4);
    EXPECT_EQ(chatCalls(QStringLiteral("openByUsername:anna")), 4);
    EXPECT_TRUE(f.overlays.requests.empty());
    EXPECT_EQ(f.controls, QStringList{QStringLiteral("end")});
    EXPECT_EQ(f.count(kCalls, QStringLiteral("endCall")), 1);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 1);
    EXPECT_TRUE(f.calls->openingNativeCallIntents().isEmpty());
}

TEST_F(CallIntents, CallOverOrAnsweredElsewhereEndsNativelyWithoutAnOverlay)
{
    f.finishLoading();
    f.signIn();
    f.chat->inbox = {chatWithId(QStringLiteral("t5"))};
    f.chat->fetchResults = {fetchedCall(QStringLiteral("missed"))};
    arrive({{QStringLiteral("callId"), QStringLiteral("c5")}, {QStringLiteral("threadId"), QStringLiteral("t5")}});
    f.advance(1'000'000);
    EXPECT_TRUE(f.overlays.requests.empty());
    EXPECT_EQ(f.count(kCalls, QStringLiteral("endCall")), 1);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 1);
}

TEST_F(CallIntents, OpenedOverlayForAnOpenIntentIsAcknowledged)
{
    f.finishLoading();
    f.signIn();
    f.chat->inbox = {chatWithId(QStringLiteral("t6"))};
    f.chat->fetchResults = {fetchedCall(QStringLiteral("active"), true)};
    arrive({{QStringLiteral("callId"), QStringLiteral("c6")}, {QStringLiteral("threadId"), QStringLiteral("t6")}});
    f.advance(1'000'000);
    ASSERT_EQ(f.overlays.requests.size(), 1u);
    EXPECT_FALSE(f.overlays.requests.front().incoming);
    EXPECT_TRUE(f.overlays.requests.front().resumeActive);
    EXPECT_FALSE(f.overlays.requests.front().autoAnswer);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 1);
}

TEST_F(CallIntents, SignedOutAnswerWithoutABootstrapWaitsItsRoundsThenIsDiscarded)
{
    f.finishLoading();
    arrive({{QStringLiteral("callId"), QStringLiteral("c7")}, {QStringLiteral("action"), QStringLiteral("answer")}});
    f.advance(59'000'000, 500'000);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 0);
    f.advance(2'000'000, 500'000);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("endCall")), 1);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 1);
    EXPECT_TRUE(f.calls->openingNativeCallIntents().isEmpty());
}

TEST_F(CallIntents, UnmountedRootStopsSilently)
{
    arrive({{QStringLiteral("callId"), QStringLiteral("c8")}, {QStringLiteral("action"), QStringLiteral("open")}});
    f.host->mounted = false;
    f.advance(5'000'000, 500'000);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("ackCallIntent")), 0);
    EXPECT_EQ(f.count(kCalls, QStringLiteral("endCall")), 0);
    EXPECT_TRUE(f.calls->openingNativeCallIntents().isEmpty());
}

} // namespace
} // namespace vesk::test
