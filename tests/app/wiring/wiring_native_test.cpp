#include "tests/app/wiring/wiring_fixture.h"

#include "tests/support/wait_until.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kCalls = u"tolvane/calls"_s;
const QString kBootstrap = u"tolvane/call_bootstrap"_s;

TEST_F(WiringTest, CallIntentsAtStartAndReturnAndTheCallUiClearedAtSignOut)
{
    // Below the first bound build: no binding holds the return back.
    start(101);
    // Before any delivery: the messages are handed over on a later turn.
    recordChannel(kCalls);
    recordChannel(kBootstrap);
    ASSERT_TRUE(waitLoaded());
    root->endFrame();
    ASSERT_TRUE(waitUntil([&] { return methods(kCalls).count(u"consumeCallIntent"_s) == 1; }));

    root->signIn(u"tok-a"_s, u"1"_s);
    root->endFrame();
    root->feed(AppLifecycleState::Hidden);
    root->settle();
    root->feed(AppLifecycleState::Resumed);
    ASSERT_TRUE(waitUntil([&] {
        root->settle();
        return methods(kCalls).count(u"consumeCallIntent"_s) == 2;
    })) << methods(kCalls).join(u", "_s).toStdString();

    channelCalls.clear();
    (*root)->signOut();
    ASSERT_TRUE(waitUntil([&] {
        root->settle();
        return methods(kCalls).contains(u"clearIncomingCallNotification"_s);
    }));
    EXPECT_EQ(methods(kBootstrap), QStringList{u"clear"_s});
    const QStringList calls = methods(kCalls);
    EXPECT_EQ(calls.count(u"endCall"_s), 1);
    EXPECT_LT(calls.indexOf(u"endCall"_s), calls.indexOf(u"clearIncomingCallNotification"_s));
    ASSERT_FALSE(channelCalls.isEmpty());
    EXPECT_EQ(channelCalls.first().channel, kBootstrap) << "the bootstrap is cleared first";
    // The sign-out ends on the sign-in home.
    EXPECT_TRUE(waitUntil([&] {
        root->endFrame();
        return (*root)->home() == RootHome::EmailAuth;
    }));
    // Not implemented on this host: nothing shows.
    for (const FakeUiHost::Call& call : root->mainNavigator.calls()) {
        EXPECT_NE(call.operation, u"push"_s) << call.request.name.toStdString();
    }
}

} // namespace
} // namespace vesk::test
