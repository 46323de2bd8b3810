#include "tests/app/root/root_harness.h"

#include "core/state/security/app_state_passcode.h"
#include "core/util/async/blocking_wait.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

// Signed in with a known profile and a passcode set, started and settled.
class RootLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.waitLoaded());
        root.endFrame();
        root.signIn(u"tok-a"_s, u"1"_s);
        root->state().passcode().enabled = true;
        root.endFrame();
        root.log->events.clear();
        root.recorder->calls.clear();
    }

    RootHarness root;
};

TEST_F(RootLifecycleTest, GoingToTheBackgroundPausesFlushesAndLocksAtOnce)
{
    root.feed(AppLifecycleState::Hidden);
    EXPECT_EQ(root.lifecycle.state(), AppLifecycleState::Hidden);
    EXPECT_FALSE(root->appInForeground());
    EXPECT_TRUE(root->state().appLocked()) << "locked within the report, before any frame";
    EXPECT_TRUE(root->lockLayerShown());
    EXPECT_TRUE(root->hidden());
    EXPECT_GE(root.log->count(u"native.pauseGates"_s), 1);
    EXPECT_EQ(root.recorder->count(u"content.stopNotificationPulse"_s), 1);
    EXPECT_EQ(root.recorder->count(u"chat.clearTemporaryChatPlaintext"_s), 1);
    // The gates pause before the lock notifies.
    EXPECT_LT(root.log->indexOf(u"native.pauseGates"_s), root.log->indexOf(u"chat.clearTemporaryChatPlaintext"_s));

    // Back again: the lock layer is still there first.
    root.feed(AppLifecycleState::Resumed);
    EXPECT_TRUE(root->appInForeground());
    EXPECT_TRUE(root->lockLayerShown());
    EXPECT_EQ(root->home(), RootHome::Shell) << "the shell stays built under the lock";
}

TEST_F(RootLifecycleTest, PausedThenDetachedRunsTheBackgroundStepsTwice)
{
    root->handleLifecycleChange(AppLifecycleState::Paused);
    root->handleLifecycleChange(AppLifecycleState::Detached);
    EXPECT_EQ(root.recorder->count(u"content.stopNotificationPulse"_s), 2);
    EXPECT_EQ(root.recorder->count(u"chat.clearTemporaryChatPlaintext"_s), 2);
    // Inactive changes nothing.
    const int before = int(root.log->events.size());
    root->handleLifecycleChange(AppLifecycleState::Inactive);
    EXPECT_EQ(root.log->events.size(), before);
}

TEST_F(RootLifecycleTest, ResumeWithAMandatoryUpdateInForceRunsNothingAfterTheRecheck)
{
    root.feed(AppLifecycleState::Hidden);
    root.updates->mandatoryFoundByCheck = true;
    root.log->events.clear();
    root.recorder->calls.clear();
    root.feed(AppLifecycleState::Resumed);
    root.settle();
    ASSERT_EQ(root.log->count(u"updates.consumeInitialUpdatePushOrCheck"_s), 1);
    const QStringList after = root.log->after(u"updates.consumeInitialUpdatePushOrCheck"_s);
    EXPECT_FALSE(after.contains(u"native.resumeGates"_s)) << after.join(u", "_s).toStdString();
    EXPECT_FALSE(after.contains(u"updates.prepareBackendBinding"_s));
    EXPECT_FALSE(after.contains(u"native.consumeNativeCallIntent"_s));
    EXPECT_EQ(root.recorder->count(u"content.startNotificationPulse"_s), 0) << "the pulse stays stopped";
}

TEST_F(RootLifecycleTest, ResumeWithABlockedBindingThatNowSucceedsClearsTheStripThenRestarts)
{
    root->state().setBackendBindingBlocked(true);
    root->state().emit();
    ASSERT_TRUE(root->offlineStripShown());
    EXPECT_EQ(root->home(), RootHome::Shell) << "saved chats stay reachable";
    root.feed(AppLifecycleState::Hidden);
    root.log->events.clear();
    root.recorder->calls.clear();
    root.feed(AppLifecycleState::Resumed);
    ASSERT_TRUE(waitUntil([&] { return root.log->count(u"native.resumeGates"_s) == 1; }));
    EXPECT_FALSE(root->offlineStripShown());
    EXPECT_FALSE(root->state().backendBindingBlocked());
    const int prepared = root.log->indexOf(u"updates.prepareBackendBinding"_s);
    ASSERT_GE(prepared, 0);
    EXPECT_GT(prepared, root.log->indexOf(u"updates.consumeInitialUpdatePushOrCheck"_s));
    EXPECT_GT(root.log->indexOf(u"native.resumeGates"_s), prepared);
    EXPECT_EQ(root.log->count(u"native.clearNativePushRegistrationFlag"_s), 1) << "back from the background";
    EXPECT_EQ(root.recorder->count(u"content.startNotificationPulse"_s), 1);
}

TEST_F(RootLifecycleTest, AFailingBindingOnResumeKeepsTheStripAndStops)
{
    root->state().setBackendBindingBlocked(true);
    root->state().emit();
    root.updates->bindingPrepared = false;
    root.feed(AppLifecycleState::Hidden);
    root.log->events.clear();
    root.feed(AppLifecycleState::Resumed);
    ASSERT_TRUE(waitUntil([&] { return root.log->count(u"updates.prepareBackendBinding"_s) == 1; }));
    root.settle();
    EXPECT_TRUE(root->offlineStripShown());
    EXPECT_EQ(root.log->count(u"native.resumeGates"_s), 0);
}

} // namespace
} // namespace vesk::test
