#include "tests/app/root/root_harness.h"

#include "core/api/routes/backend_route_state.h"
#include "core/api/routes/vesk_network_route.h"
#include "core/api/tolvane_api.h"
#include "core/state/auth/app_state_auth.h"
#include "core/state/security/app_state_passcode.h"
#include "core/util/async/blocking_wait.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

TEST(TolvaneAppStateStart, RunsTheCheckThenTheLoadThenPromptsAfterTheNextFrame)
{
    RootHarness root;
    ASSERT_TRUE(root.waitLoaded());
    const int check = root.log->indexOf(u"updates.check"_s);
    ASSERT_GE(check, 0);
    // The load asks for the backend binding: after the check.
    const int load = root.log->indexOf(u"updates.prepareBackendBinding"_s);
    EXPECT_GT(load, check) << root.log->events.join(u", "_s).toStdString();
    EXPECT_EQ(root.log->count(u"updates.promptsReady"_s), 0) << "only after the next frame";
    root.endFrame();
    ASSERT_TRUE(waitUntil([&] { return root.log->count(u"updates.promptsReady"_s) == 1; }));
    EXPECT_GT(root.log->indexOf(u"updates.promptsReady"_s), load);
    EXPECT_FALSE(root->state().updateRequired());
    // The steps after the first frame, once each.
    EXPECT_EQ(root.log->count(u"native.consumeNativeCallIntent"_s), 1);
    EXPECT_EQ(root.log->count(u"native.registerIosVoipPush"_s), 1);
    EXPECT_EQ(root.log->count(u"updates.consumeInitialUpdatePushOrCheck"_s), 1);
    EXPECT_EQ(root->home(), RootHome::EmailAuth);
    EXPECT_TRUE(root.spawnErrors.isEmpty()) << root.spawnErrors.join(u"; "_s).toStdString();
}

TEST(TolvaneAppStateStart, AMandatoryUpdateFoundBeforeTheLoadIsSetBeforeTheLoadRuns)
{
    std::optional<bool> requiredDuringLoad;
    RootHarness::Options options;
    options.mandatoryUpdate = true;
    options.beforeCreate = [&requiredDuringLoad](RootHarness& harness) {
        harness.recorder->load = [&harness, &requiredDuringLoad](QString call) -> QCoro::Task<void> {
            harness.log->events.append(call);
            if (!requiredDuringLoad && harness.appState) {
                requiredDuringLoad = harness.appState->updateRequired();
            }
            co_return;
        };
    };
    RootHarness root(options);
    ASSERT_TRUE(root.waitLoaded());
    ASSERT_TRUE(requiredDuringLoad.has_value());
    EXPECT_TRUE(*requiredDuringLoad);
    EXPECT_TRUE(root->mandatoryUpdateShown());
}

TEST(TolvaneAppStateStart, TheSessionRecoveryGateKeepsTheSessionWhileAMandatoryUpdateIsInForce)
{
    RootHarness::Options options;
    options.mandatoryUpdate = true;
    RootHarness root(options);
    ASSERT_TRUE(root.waitLoaded());
    ASSERT_TRUE(root->state().sessionRecoveryCallback);
    EXPECT_TRUE(blockingWait(root->state().sessionRecoveryCallback()));

    RootHarness plain;
    ASSERT_TRUE(plain.waitLoaded());
    const int checks = plain.log->count(u"updates.check"_s);
    EXPECT_FALSE(blockingWait(plain->state().sessionRecoveryCallback()));
    EXPECT_EQ(plain.log->count(u"updates.check"_s), checks + 1) << "asks the update policy first";
    // An update-required answer starts a fresh check without waiting.
    plain->state().api()->onUpdateRequired();
    EXPECT_EQ(plain.log->count(u"updates.check:fresh"_s), 1);
}

TEST(TolvaneAppStateTheme, SendsTheWindowBrightnessOnceAfterTheFrameAndOnlyTheLastOfAFrame)
{
    RootHarness root;
    ASSERT_TRUE(root.waitLoaded());
    EXPECT_TRUE(root.darkModeCalls.isEmpty()) << "after the next frame";
    root.endFrame();
    ASSERT_TRUE(waitUntil([&] { return root.darkModeCalls.size() == 1; }));
    EXPECT_EQ(root.darkModeCalls, QList<bool>{false});

    // Light to dark: once, after the next frame.
    blockingWait(root->state().updateThemePreference(AppThemePreference::Dark));
    root.settle();
    EXPECT_EQ(root.darkModeCalls.size(), 1);
    root.endFrame();
    ASSERT_TRUE(waitUntil([&] { return root.darkModeCalls.size() == 2; }));
    EXPECT_EQ(root.darkModeCalls.last(), true);
    EXPECT_TRUE(root.theme.dark());

    // Rebuilds with the same brightness send nothing.
    root->state().emit();
    root->rebuild();
    root.endFrame();
    root.endFrame();
    EXPECT_EQ(root.darkModeCalls.size(), 2);

    // Three switches in one frame: only the last is sent.
    blockingWait(root->state().updateThemePreference(AppThemePreference::Light));
    blockingWait(root->state().updateThemePreference(AppThemePreference::System));
    blockingWait(root->state().updateThemePreference(AppThemePreference::Dark));
    root.endFrame();
    root.endFrame();
    ASSERT_TRUE(waitUntil([&] { return root.darkModeCalls.size() == 3; }));
    root.settle();
    EXPECT_EQ(root.darkModeCalls, (QList<bool>{false, true, true}));
}

TEST(TolvaneAppStateTheme, OnlyAThemeOrMotionChangeRebuildsTheWidget)
{
    RootHarness root;
    ASSERT_TRUE(root.waitLoaded());
    const int builds = root->appBuilds();
    root->state().setError(u"boom"_s);
    root->state().emit();
    EXPECT_EQ(root->appBuilds(), builds);
    blockingWait(root->state().updateThemePreference(AppThemePreference::Dark));
    EXPECT_EQ(root->appBuilds(), builds + 1);
    EXPECT_EQ(root->shownThemePreferenceName(), u"dark"_s);
    EXPECT_EQ(root->themeAnimationMs(), TolvaneAppState::kThemeAnimationMs);
    blockingWait(root->state().updateAccessibility(std::nullopt, true));
    EXPECT_EQ(root->appBuilds(), builds + 2);
    EXPECT_EQ(root->themeAnimationMs(), 0) << "reduce motion switches without animation";
    EXPECT_FALSE(root.theme.animationsEnabled());
}

TEST(TolvaneAppStateTheme, ThePlatformDisablingAnimationsRebuildsWithoutThemeAnimation)
{
    RootHarness root;
    ASSERT_TRUE(root.waitLoaded());
    const int builds = root->appBuilds();
    root.theme.setPlatformDisablesAnimations(true);
    EXPECT_EQ(root->appBuilds(), builds + 1);
    EXPECT_EQ(root->themeAnimationMs(), 0);
    // Any other report of the platform's accessibility features rebuilds as well.
    root->accessibilityFeaturesChanged();
    EXPECT_EQ(root->appBuilds(), builds + 2);
}

TEST(TolvaneAppStateHome, TheProfileRetryStageIsReportedOnceAndOnlyWhileItsRouteIsCurrent)
{
    RootHarness root;
    ASSERT_TRUE(root.waitLoaded());
    // A session whose profile did not arrive; the account change's reset
    // pops the stack after this frame.
    AppState& state = root->state();
    state.setSessionCredentials(u"tok"_s, u"Token"_s, u"sid"_s);
    state.enterRealMode();
    state.emit();
    EXPECT_EQ(root->home(), RootHome::ProfileRetry);
    root.endFrame();

    VerifiedBackendBinding binding;
    binding.routes = {VeskNetworkRoute::primary(u"https://api.vesk.test/api"_s)};
    state.api()->installBackendBinding(binding);
    // A screen above the home: the home is not current, nothing is reported.
    root.mainNavigator.push(RouteRequest{});
    root.mainNavigator.push(RouteRequest{});
    state.emit();
    root.endFrame();
    EXPECT_TRUE(state.auth().reportedAuthStages().empty());

    root.mainNavigator.popToFirst();
    for (int i = 0; i < 3; ++i) {
        state.emit();
        root.endFrame();
    }
    EXPECT_EQ(state.auth().reportedAuthStages(), std::set{AuthDisplayStage::profileUnavailable});
    EXPECT_EQ(root.frames.pendingCount(), 0) << "a reported stage is not scheduled again";
}

TEST(TolvaneAppStateSession, SignOutRaisesTheGenerationCleansTheCallUiAndForgetsTheBanner)
{
    RootHarness root;
    ASSERT_TRUE(root.waitLoaded());
    root.endFrame();
    root.signIn(u"tok-a"_s, u"1"_s);
    root.endFrame();
    EXPECT_EQ(root->home(), RootHome::Shell);
    EXPECT_GT(root.log->count(u"banner.present"_s), 0);
    const int generation = root->signInGeneration();
    EXPECT_GT(generation, 0);

    root.log->events.clear();
    root->state().setSessionCredentials(std::nullopt, u"Token"_s, std::nullopt);
    root->state().emit();
    EXPECT_EQ(root->signInGeneration(), generation + 1);
    EXPECT_EQ(root.log->count(u"native.clearAllLocalCallUiAfterSignOut"_s), 1);
    EXPECT_GT(root.log->count(u"banner.hide"_s), 0);
    EXPECT_GT(root.log->count(u"banner.forget"_s), 0);
    EXPECT_EQ(root.log->count(u"native.clearRegistrationFlags"_s), 1);
    EXPECT_EQ(root.log->count(u"native.resetGates:active"_s), 1);
    EXPECT_EQ(root->home(), RootHome::EmailAuth);

    // A later notification without a session changes nothing more.
    root->state().emit();
    EXPECT_EQ(root->signInGeneration(), generation + 1);
    EXPECT_EQ(root.log->count(u"native.clearAllLocalCallUiAfterSignOut"_s), 1);
}

TEST(TolvaneAppStateSession, AnAccountSwitchPopsTheStackAfterTheFrameWithTheStackHiddenMeanwhile)
{
    RootHarness root;
    ASSERT_TRUE(root.waitLoaded());
    root.signIn(u"tok-a"_s, u"1"_s);
    root.endFrame();
    ASSERT_FALSE(root->navigationResetPending());
    root.mainNavigator.push(RouteRequest{});
    root.mainNavigator.push(RouteRequest{});
    ASSERT_TRUE(root.mainNavigator.canPop());

    // Every notification in between sees the stack hidden.
    QList<bool> hiddenAtNotification;
    QObject::connect(root.root.get(), &TolvaneAppState::changed, root.root.get(),
                     [&] { hiddenAtNotification.append(root->hidden() || !root.mainNavigator.canPop()); });
    const int resets = root.mainNavigator.countOf(u"popToFirst"_s);
    root.signIn(u"tok-b"_s, u"2"_s);
    EXPECT_TRUE(root->hidden()) << "hidden from the next build";
    EXPECT_TRUE(root->navigationResetPending());
    EXPECT_TRUE(root.mainNavigator.canPop()) << "popped only after the frame";
    // A second change within the frame asks for no second reset.
    root.signIn(u"tok-c"_s, u"3"_s);
    EXPECT_EQ(root.frames.pendingCount() > 0, true);
    root.endFrame();
    EXPECT_FALSE(root.mainNavigator.canPop());
    EXPECT_EQ(root.mainNavigator.countOf(u"popToFirst"_s), resets + 1);
    EXPECT_FALSE(root->hidden());
    EXPECT_FALSE(hiddenAtNotification.contains(false)) << "no frame showed the old pages";
    EXPECT_GT(root.log->count(u"native.resetCallBootstrap"_s), 0);
}

TEST(TolvaneAppStateBack, TheSystemBackRequestIsConsumedWhileLocked)
{
    RootHarness root;
    ASSERT_TRUE(root.waitLoaded());
    EXPECT_FALSE(root->handleSystemBack()) << "the main navigator handles it";
    root.signIn(u"tok-a"_s, u"1"_s);
    root->state().passcode().enabled = true;
    root->state().appPasscode().lockApp();
    ASSERT_TRUE(root->lockLayerShown());
    EXPECT_TRUE(root->hidden());
    EXPECT_TRUE(root->handleSystemBack());
    // The lock screen alone: nothing to pop, still consumed.
    root.lockNavigator.push(RouteRequest{});
    EXPECT_TRUE(root->handleSystemBack());
    EXPECT_EQ(root.lockNavigator.countOf(u"maybePop"_s), 0);
    root.lockNavigator.push(RouteRequest{});
    EXPECT_TRUE(root->handleSystemBack());
    EXPECT_EQ(root.lockNavigator.countOf(u"maybePop"_s), 1);
    EXPECT_EQ(root.mainNavigator.countOf(u"maybePop"_s), 0);
}

TEST(TolvaneAppStateDisposal, ClearsTheHooksAndDisposesThePartsInOrder)
{
    RootHarness root;
    ASSERT_TRUE(root.waitLoaded());
    root.log->events.clear();
    root->dispose();
    EXPECT_FALSE(root->isMounted());
    EXPECT_FALSE(root->state().backendBindingPreparer);
    EXPECT_FALSE(root->state().sessionRecoveryCallback);
    EXPECT_FALSE(root->state().api()->onUpdateRequired);
    EXPECT_TRUE(root->state().isDisposed());
    EXPECT_EQ(root.log->events,
              (QStringList{u"native.removeChannelHandlers"_s, u"updates.dispose"_s, u"banner.dispose"_s,
                           u"native.pauseGates"_s, u"native.dispose"_s,
                           u"chat.clearTemporaryChatPlaintext:release"_s}))
        << "the parts first, the state last";
    // Nothing runs after the frame once disposed.
    const int calls = int(root.darkModeCalls.size());
    root.endFrame();
    EXPECT_EQ(root.darkModeCalls.size(), calls);
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

TEST(TolvaneAppStateLinks, APendingLinkWaitsForThePresentableStateAndTheThemeChoice)
{
    RootHarness::Options options;
    options.appearance.themeChoiceCompleted = false;
    RootHarness root(options);
    ASSERT_TRUE(root.waitLoaded());
    root->setPendingAppLinkAndOpen(u"https://vesk.test/p/1"_s);
    EXPECT_EQ(root.log->count(u"link.open:https://vesk.test/p/1"_s), 0) << "nobody is signed in";
    root.signIn(u"tok-a"_s, u"1"_s);
    root.endFrame();
    EXPECT_EQ(root.log->count(u"link.open:https://vesk.test/p/1"_s), 0) << "the theme choice comes first";
    // The choice is made: the link opens at the next state update.
    AppAppearancePreferences chosen{.themePreference = AppThemePreference::Dark, .themeChoiceCompleted = true};
    root->state().restoreAppearancePreferences(chosen);
    root->state().emit();
    ASSERT_EQ(root.log->count(u"link.open:https://vesk.test/p/1"_s), 1);
    EXPECT_TRUE(root->openingAppLink());

    // A newer link while the first screen is open stays pending.
    root->setPendingAppLinkAndOpen(u"https://vesk.test/p/2"_s);
    root->state().emit();
    EXPECT_EQ(root.log->count(u"link.open:https://vesk.test/p/2"_s), 0);
    root.links->closed.complete();
    EXPECT_FALSE(root->openingAppLink());
    EXPECT_EQ(root->pendingAppLink(), u"https://vesk.test/p/2"_s) << "the newer link is kept";
    root.links->closed = OneShot<void>();
    root->state().emit();
    EXPECT_EQ(root.log->count(u"link.open:https://vesk.test/p/2"_s), 1);
    root.links->closed.complete();
    EXPECT_TRUE(root->pendingAppLink().isEmpty());
}

} // namespace
} // namespace vesk::test
