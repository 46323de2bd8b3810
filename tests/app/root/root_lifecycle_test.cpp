#include "tests/app/root/root_harness.h"

#include "core/state/security/app_state_passcode.h"
#include "core/util/async/blocking_wait.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

QCoro::Task<void> thenWaitFor(QCoro::Task<void> first, OneShot<void> gate)
{
    co_await std::move(first);
    QCoro::Task<void> opened = gate.wait();
    co_await std::move(opened);
}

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
        // The facets' plain calls go to the root's log too, so their order
        // against the root's parts shows.
        root.recorder->noted = [log = root.log](const QString& call) { log->events.append(call); };
    }

    // The log's entries that are among `steps`, in the order made.
    [[nodiscard]] QStringList stepsMade(const QStringList& steps) const
    {
        QStringList made;
        for (const QString& event : root.log->events) {
            if (steps.contains(event)) {
                made.append(event);
            }
        }
        return made;
    }

    // The facet load `call` waits for `gate`; every other load completes
    // at once, as before.
    void holdLoad(const QString& call, OneShot<void> gate)
    {
        std::function<QCoro::Task<void>(QString)> previous = root.recorder->load;
        root.recorder->load = [previous, call, gate](QString made) {
            const bool held = made == call;
            QCoro::Task<void> logged = previous(std::move(made));
            return held ? thenWaitFor(std::move(logged), gate) : std::move(logged);
        };
    }

    RootHarness root;
};

const QStringList kBackgroundSteps{u"native.pauseGates"_s, u"content.pauseNotificationPulse"_s,
                                   u"chat.persistChatAttachmentOutbox"_s, u"chat.clearTemporaryChatPlaintext"_s};

const QStringList kResumeSteps{u"chat.recoverInterruptedChatUploads"_s,  u"content.startNotificationPulse"_s,
                               u"content.ensureFreshNativeAds"_s,        u"native.consumeNativeCallIntent"_s,
                               u"native.clearNativePushRegistrationFlag"_s, u"native.resumeGates"_s};

TEST_F(RootLifecycleTest, GoingToTheBackgroundPausesFlushesAndLocksAtOnce)
{
    root.feed(AppLifecycleState::Hidden);
    EXPECT_EQ(root.lifecycle.state(), AppLifecycleState::Hidden);
    EXPECT_FALSE(root->appInForeground());
    EXPECT_TRUE(root->state().appLocked()) << "locked within the report, before any frame";
    EXPECT_TRUE(root->lockLayerShown());
    EXPECT_TRUE(root->hidden());
    EXPECT_GE(root.log->count(u"native.pauseGates"_s), 1);
    EXPECT_EQ(root.recorder->count(u"content.pauseNotificationPulse"_s), 1);
    EXPECT_EQ(root.recorder->count(u"content.stopNotificationPulse"_s), 0) << "paused, not stopped";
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
    EXPECT_EQ(root.recorder->count(u"content.pauseNotificationPulse"_s), 2);
    EXPECT_EQ(root.recorder->count(u"chat.persistChatAttachmentOutbox"_s), 2);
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
    EXPECT_TRUE(stepsMade(kResumeSteps).isEmpty()) << stepsMade(kResumeSteps).join(u", "_s).toStdString();
}

TEST_F(RootLifecycleTest, BackgroundStepsRunInOrderAndTheLockComesLast)
{
    // Locked already when a step runs would mean the lock came too early.
    QStringList lockedAt;
    std::function<QCoro::Task<void>(QString)> previous = root.recorder->load;
    root.recorder->load = [previous, &lockedAt, this](QString call) {
        if (root->state().appLocked()) {
            lockedAt.append(call);
        }
        return previous(std::move(call));
    };
    root.feed(AppLifecycleState::Hidden);
    // The first pause comes from the step itself; the lock's notification
    // may pause the gates again afterwards.
    QStringList made = stepsMade(kBackgroundSteps);
    ASSERT_GE(made.size(), 4) << made.join(u", "_s).toStdString();
    EXPECT_EQ(made.mid(0, 4), kBackgroundSteps) << made.join(u", "_s).toStdString();
    EXPECT_TRUE(lockedAt.isEmpty()) << lockedAt.join(u", "_s).toStdString();
    EXPECT_TRUE(root->state().appLocked());
    EXPECT_TRUE(root.spawnErrors.isEmpty()) << root.spawnErrors.join(u", "_s).toStdString();
    // The disposal's loads must not reach this test's locals.
    root.recorder->load = previous;
}

TEST_F(RootLifecycleTest, BackgroundDoesNotWaitForTheOutboxWrite)
{
    OneShot<void> written;
    holdLoad(u"chat.persistChatAttachmentOutbox"_s, written);
    root.feed(AppLifecycleState::Hidden);
    EXPECT_EQ(root.log->count(u"chat.clearTemporaryChatPlaintext"_s), 1);
    EXPECT_TRUE(root->state().appLocked()) << "the lock does not wait for the outbox";
    written.complete();
    root.settle();
    EXPECT_TRUE(root.spawnErrors.isEmpty()) << root.spawnErrors.join(u", "_s).toStdString();
}

TEST_F(RootLifecycleTest, ResumeStepsRunInOrderWithoutWaitingForAdsOrCallIntents)
{
    struct Case {
        const char* name;
        bool fromBackground;
    };
    const Case cases[] = {{"back from the background", true}, {"resumed in the foreground", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fromBackground) {
            root.feed(AppLifecycleState::Hidden);
        }
        root.log->events.clear();
        root.recorder->calls.clear();
        // A native-ads load that never ends holds nothing after it.
        OneShot<void> adsLoaded;
        holdLoad(u"content.ensureFreshNativeAds"_s, adsLoaded);
        root->handleLifecycleChange(AppLifecycleState::Resumed);
        ASSERT_TRUE(waitUntil([&] { return root.log->count(u"native.resumeGates"_s) == 1; }));
        QStringList expected = kResumeSteps;
        if (!c.fromBackground) {
            expected.removeAll(u"native.clearNativePushRegistrationFlag"_s);
        }
        EXPECT_EQ(stepsMade(kResumeSteps), expected) << stepsMade(kResumeSteps).join(u", "_s).toStdString();
        EXPECT_GT(root.log->indexOf(u"chat.recoverInterruptedChatUploads"_s),
                  root.log->indexOf(u"updates.consumeInitialUpdatePushOrCheck"_s))
            << "the update policy comes first";
        EXPECT_EQ(root.recorder->count(u"content.ensureFreshNativeAds:force"_s), 0) << "not forced on resume";
        adsLoaded.complete();
        root.settle();
    }
    EXPECT_TRUE(root.spawnErrors.isEmpty()) << root.spawnErrors.join(u", "_s).toStdString();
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
