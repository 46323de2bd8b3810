#include "native_calls_fixture.h"

#include "app/native/incoming_call_readiness.h"
#include "core/state/restricted_call_session.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/spawn.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kCalls = QStringLiteral("tolvane/calls");
const QString kBootstrap = QStringLiteral("tolvane/call_bootstrap");

TEST(IncomingCallSettings, OnlyTheThreeTargetsReachTheChannel)
{
    NativeCallsFixture f;
    f.serve(kCalls, [](const ChannelRecord&) { return QVariant(true); });
    EXPECT_FALSE(blockingWait(openIncomingCallSettings(&f.hostMessenger, QStringLiteral("system"))));
    f.settle();
    EXPECT_TRUE(f.methods(kCalls).isEmpty());

    EXPECT_TRUE(blockingWait(openIncomingCallSettings(&f.hostMessenger, QStringLiteral("fullScreen"))));
    ASSERT_EQ(f.methods(kCalls), QStringList{QStringLiteral("openIncomingCallSettings")});
    EXPECT_EQ(f.received[kCalls].first().arguments.toMap().value(QStringLiteral("target")), QStringLiteral("fullScreen"));
}

TEST(IncomingCallSettings, WithoutAHandlerAnswersFalse)
{
    NativeCallsFixture f;
    EXPECT_FALSE(blockingWait(openIncomingCallSettings(&f.hostMessenger, QStringLiteral("notifications"))));
}

TEST(IncomingCallReadinessRead, WithoutAHandlerIsTheEmptyReadiness)
{
    NativeCallsFixture f;
    EXPECT_EQ(blockingWait(readIncomingCallReadiness(&f.hostMessenger)), IncomingCallReadiness{});
}

TEST(IncomingCallReadinessRead, ReadsFlagsAndIgnoresWrongTypes)
{
    NativeCallsFixture f;
    f.serve(kCalls, [](const ChannelRecord&) {
        return QVariant(QVariantMap{{QStringLiteral("platform"), QStringLiteral("android")},
                                    {QStringLiteral("notificationsAllowed"), true},
                                    {QStringLiteral("callsChannelAllowed"), QStringLiteral("true")},
                                    {QStringLiteral("fullScreenAllowed"), false}});
    });
    const IncomingCallReadiness readiness = blockingWait(readIncomingCallReadiness(&f.hostMessenger));
    EXPECT_EQ(readiness.platform, QStringLiteral("android"));
    EXPECT_EQ(readiness.notificationsAllowed, std::optional<bool>(true));
    EXPECT_EQ(readiness.callsChannelAllowed, std::nullopt);
    EXPECT_EQ(readiness.fullScreenAllowed, std::optional<bool>(false));
    EXPECT_EQ(readiness.callKitAllowed, std::nullopt);
}

TEST(AppLinksChannel, StoresTheTrimmedLinkAndAsksToOpenIt)
{
    NativeCallsFixture f;
    EXPECT_EQ(blockingWait(f.calls->handleAppLinksChannelMethod({QStringLiteral("appLink"), QStringLiteral("  x ")})),
              QVariant(true));
    EXPECT_EQ(f.host->openedLinks, QStringList{QStringLiteral("x")});

    EXPECT_EQ(blockingWait(f.calls->handleAppLinksChannelMethod({QStringLiteral("appLink"), QStringLiteral("   ")})),
              QVariant(false));
    EXPECT_FALSE(blockingWait(f.calls->handleAppLinksChannelMethod({QStringLiteral("other"), QStringLiteral("y")})).isValid());
    EXPECT_EQ(f.host->openedLinks.size(), 1);
}

TEST(AppLinksChannel, InstalledHandlerAnswersTheNativeSide)
{
    NativeCallsFixture f;
    f.calls->installChannelHandlers();
    const MethodChannel platform(QStringLiteral("tolvane/app_links"), &f.inboundMessenger);
    EXPECT_EQ(blockingWait(platform.invokeMethod(QStringLiteral("appLink"), QStringLiteral(" vesk://post/1 "))),
              QVariant(true));
    EXPECT_EQ(f.host->openedLinks, QStringList{QStringLiteral("vesk://post/1")});

    f.calls->removeChannelHandlers();
    EXPECT_ANY_THROW(blockingWait(platform.invokeMethod(QStringLiteral("appLink"), QStringLiteral("x"))));
}

TEST(DesktopCalls, EachConsumeSendsOneRequestAndNothingHappens)
{
    NativeCallsFixture f;
    f.record(kCalls);
    blockingWait(f.calls->consumeNativeCallIntent());
    blockingWait(f.calls->consumeNativeCallIntent());
    f.settle();
    EXPECT_EQ(f.methods(kCalls), (QStringList{QStringLiteral("consumeCallIntent"), QStringLiteral("consumeCallIntent")}));
    EXPECT_TRUE(f.overlays.requests.empty());
    EXPECT_TRUE(f.controls.isEmpty());
    EXPECT_TRUE(f.spawnErrors.isEmpty());
}

TEST(DesktopCalls, SignOutClearsBootstrapThenEndsAndClearsTheNativeCall)
{
    NativeCallsFixture f;
    f.record(kCalls);
    f.record(kBootstrap);
    blockingWait(f.calls->clearAllLocalCallUiAfterSignOut());
    f.settle();
    EXPECT_EQ(f.methods(kBootstrap), QStringList{QStringLiteral("clear")});
    EXPECT_EQ(f.methods(kCalls), (QStringList{QStringLiteral("endCall"), QStringLiteral("clearIncomingCallNotification")}));
    EXPECT_EQ(f.received[kCalls].first().arguments.toMap().value(QStringLiteral("callId")), QString());
    EXPECT_TRUE(f.overlays.requests.empty());
}

TEST(DesktopCalls, SignOutStopsWhenASessionCameBackMeanwhile)
{
    NativeCallsFixture f;
    f.record(kCalls);
    f.serve(kBootstrap, [&f](const ChannelRecord&) {
        f.signIn();
        return QVariant();
    });
    blockingWait(f.calls->clearAllLocalCallUiAfterSignOut());
    f.settle();
    EXPECT_EQ(f.methods(kBootstrap), QStringList{QStringLiteral("clear")});
    EXPECT_TRUE(f.methods(kCalls).isEmpty());
}

TEST(DesktopCalls, SignOutClosesTheRestrictedSession)
{
    NativeCallsFixture f;
    JsonObject scope;
    scope.insert(QStringLiteral("call_id"), QStringLiteral("c1"));
    scope.insert(QStringLiteral("recipient_id"), QStringLiteral("42"));
    JsonObject call;
    call.insert(QStringLiteral("thread_id"), QStringLiteral("t1"));
    JsonObject reply;
    reply.insert(QStringLiteral("scope"), JsonValue(scope));
    reply.insert(QStringLiteral("call"), JsonValue(call));
    auto session = std::make_shared<RestrictedCallSession>(f.state->api()->anonymousForCurrentBackend(),
                                                           RestrictedCallSession::CurrentUserId(), reply);
    f.chat->restricted = session;
    blockingWait(f.calls->clearAllLocalCallUiAfterSignOut());
    EXPECT_TRUE(session->closed());
    EXPECT_EQ(f.chat->restricted, nullptr);
}

TEST(CallsChannel, KnownMethodsAnswerTrueAndTheRestNothing)
{
    NativeCallsFixture f;
    f.calls->installChannelHandlers();
    const MethodChannel platform(kCalls, &f.inboundMessenger);
    const QVariantMap control{{QStringLiteral("action"), QStringLiteral("mute")}};
    EXPECT_EQ(blockingWait(platform.invokeMethod(QStringLiteral("callControl"), control)), QVariant(true));
    EXPECT_EQ(blockingWait(platform.invokeMethod(QStringLiteral("audioDevicesChanged"), QVariantMap{})), QVariant(true));
    EXPECT_EQ(f.controls, (QStringList{QStringLiteral("mute"), QStringLiteral("devicesChanged")}));
    EXPECT_ANY_THROW(blockingWait(platform.invokeMethod(QStringLiteral("unknown"))));
}

TEST(CallsChannel, ProtectedDataAvailableAsksForThePendingIntent)
{
    NativeCallsFixture f;
    f.record(kCalls);
    EXPECT_EQ(blockingWait(f.calls->handleCallChannelMethod({QStringLiteral("protectedDataAvailable"), QVariant()})),
              QVariant(true));
    f.settle();
    EXPECT_EQ(f.methods(kCalls), QStringList{QStringLiteral("consumeCallIntent")});

    f.host->mounted = false;
    EXPECT_EQ(blockingWait(f.calls->handleCallChannelMethod({QStringLiteral("protectedDataAvailable"), QVariant()})),
              QVariant(true));
    f.settle();
    EXPECT_EQ(f.count(kCalls, QStringLiteral("consumeCallIntent")), 1);
}

TEST(CallsChannel, ConsumedIntentIsProcessed)
{
    NativeCallsFixture f;
    f.serve(kCalls, [](const ChannelRecord& call) {
        if (call.method == u"consumeCallIntent") {
            return QVariant(QVariantMap{{QStringLiteral("callId"), QStringLiteral("c9")},
                                        {QStringLiteral("action"), QStringLiteral("hangup")}});
        }
        return QVariant(true);
    });
    // Still loading: the intent waits in its rounds after ending the native call.
    spawn(f.runtime, f.calls->consumeNativeCallIntent());
    f.settle();
    EXPECT_EQ(f.count(kCalls, QStringLiteral("endCall")), 1);
    EXPECT_EQ(f.calls->openingNativeCallIntents(), QSet<QString>{QStringLiteral("c9:hangup")});
}

TEST(CallsChannel, VoipTokenIsKeptAndInvalidatedOnlyWhenItMatches)
{
    NativeCallsFixture f;
    const auto token = [](const char* value) {
        return QVariant(QVariantMap{{QStringLiteral("token"), QString::fromUtf8(value)}});
    };
    f.calls->registrationFlags().voipPushRegistered = true;
    EXPECT_EQ(blockingWait(f.calls->handleCallChannelMethod({QStringLiteral("voipPushToken"), token(" abc ")})), QVariant(true));
    EXPECT_EQ(f.calls->voipPushToken(), QStringLiteral("abc"));
    EXPECT_FALSE(f.calls->registrationFlags().voipPushRegistered);

    // Signed out: nothing is sent to the service, the other token stays.
    EXPECT_EQ(blockingWait(f.calls->handleCallChannelMethod({QStringLiteral("voipPushTokenInvalidated"), token("zzz")})), QVariant(true));
    EXPECT_EQ(f.calls->voipPushToken(), QStringLiteral("abc"));
    EXPECT_TRUE(f.chat->calls.isEmpty());

    f.signIn();
    EXPECT_EQ(blockingWait(f.calls->handleCallChannelMethod({QStringLiteral("voipPushTokenInvalidated"), token("abc")})), QVariant(true));
    f.settle();
    EXPECT_EQ(f.calls->voipPushToken(), QString());
    EXPECT_EQ(f.chat->calls, QStringList{QStringLiteral("deactivate:abc")});
}

TEST(CallIntentPayload, EveryValueBecomesText)
{
    const QVariantMap map{{QStringLiteral("callId"), QStringLiteral("c1")},
                          {QStringLiteral("incoming"), true},
                          {QStringLiteral("eventId"), qlonglong(7)},
                          {QStringLiteral("threadId"), QVariant()}};
    const NativeCallIntent intent = TolvaneAppNativeCalls::nativeCallIntentPayload(map);
    EXPECT_EQ(intent.value(QStringLiteral("callId")), QStringLiteral("c1"));
    EXPECT_EQ(intent.value(QStringLiteral("incoming")), QStringLiteral("true"));
    EXPECT_EQ(intent.value(QStringLiteral("eventId")), QStringLiteral("7"));
    EXPECT_TRUE(intent.contains(QStringLiteral("threadId")));
    EXPECT_TRUE(TolvaneAppNativeCalls::nativeCallIntentPayload(QStringLiteral("c1")).isEmpty());

    NativeCallIntent legacy{{QStringLiteral("call_id"), QStringLiteral(" c2 ")},
                            {QStringLiteral("username"), QStringLiteral("@@anna")},
                            {QStringLiteral("action"), QStringLiteral(" HangUp ")}};
    EXPECT_EQ(native_call_intent::callId(legacy), QStringLiteral("c2"));
    EXPECT_EQ(native_call_intent::username(legacy), QStringLiteral("anna"));
    EXPECT_EQ(native_call_intent::action(legacy), QStringLiteral("hangup"));
    EXPECT_EQ(native_call_intent::action({}), QStringLiteral("open"));
}

TEST(PushGates, RegistrationRequestReenablesPausedGatesAndResetClearsFlags)
{
    NativeCallsFixture f;
    f.calls->pauseGates();
    EXPECT_FALSE(f.calls->nativePushGate().active());
    f.calls->requestRegistrations();
    EXPECT_TRUE(f.calls->nativePushGate().active());
    EXPECT_TRUE(f.calls->callBootstrapGate().active());
    EXPECT_FALSE(f.calls->voipPushGate().active());

    f.calls->registrationFlags() = {true, true, true, true, true, true};
    f.calls->resetCallBootstrap(false);
    EXPECT_FALSE(f.calls->callBootstrapGate().active());
    EXPECT_FALSE(f.calls->registrationFlags().callBootstrapRegistered);
    EXPECT_FALSE(f.calls->registrationFlags().callBootstrapRegistering);
    EXPECT_TRUE(f.calls->registrationFlags().nativePushRegistered);
    f.calls->clearNativePushRegistrationFlag();
    EXPECT_FALSE(f.calls->registrationFlags().nativePushRegistered);
    EXPECT_TRUE(f.calls->registrationFlags().voipPushRegistered);
    f.calls->clearRegistrationFlags();
    EXPECT_FALSE(f.calls->registrationFlags().voipPushRegistering);

    f.calls->resumeGates();
    EXPECT_TRUE(f.calls->voipPushGate().active());
    EXPECT_FALSE(blockingWait(f.calls->consumeInitialAppUpdateOpen()));
}

} // namespace
} // namespace vesk::test
