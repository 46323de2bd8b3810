#pragma once

#include "native_push_coordinator.h"
#include "native_push_retry_gate.h"

#include "app/root/root_parts.h"
#include "core/models/chat_thread.h"
#include "engine/method_call.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class BinaryMessenger;
class Clock;
class MethodChannel;
class NativeCallBootstrap;
class RandomSource;
class TimerSource;
class TolvaneApi;

// A call intent from the native call screen: every key and value as text.
using NativeCallIntent = QMap<QString, QString>;

// The root's native push registrations and its calls channel: the three
// retry gates, the registration flags, the "tolvane/calls" and
// "tolvane/app_links" handlers and the processing of call intents, which
// must open, answer, decline or end the right call even while the state is
// still loading, signed out or missing the call's chat.
class TolvaneAppNativeCalls final : public QObject, public RootNativeCalls {
    Q_OBJECT

public:
    using ChatForNativeCall =
        std::function<std::optional<ChatThread>(const QList<ChatThread>& inbox, QString threadId, QString username)>;
    using FallbackChatForNativeCall = std::function<ChatThread(QString threadId, QString username)>;
    // Publishes a call-control map to the open call screens.
    using DispatchNativeCallControl = std::function<void(const QVariant& control)>;

    struct Dependencies {
        // Where the host program's channels are called.
        BinaryMessenger* messenger = nullptr;
        // Where the native side calls in; the messenger when null.
        BinaryMessenger* inboundMessenger = nullptr;
        // Required; they must outlive this object and its work.
        const Clock* clock = nullptr;
        RandomSource* random = nullptr;
        TimerSource* timers = nullptr;
        // Over "tolvane/call_bootstrap" on the messenger when null.
        std::shared_ptr<NativeCallBootstrap> bootstrap;
        // Required.
        ChatForNativeCall chatForNativeCall;
        FallbackChatForNativeCall fallbackChatForNativeCall;
        // Optional.
        DispatchNativeCallControl dispatchNativeCallControl;
        // True: a backend binding is installed or none is needed.
        std::function<QCoro::Task<bool>()> prepareBackendBinding;
        std::function<void()> hideNotificationBanner;
    };

    static constexpr int kNetworkTries = 8;
    static constexpr int kWaitRounds = 120;
    static constexpr qint64 kWaitRoundMicros = 500'000;
    static constexpr qint64 kDiscardEndCallLimitMicros = 7'000'000;

    // Throws ArgumentError when a required dependency is missing.
    TolvaneAppNativeCalls(RootHost& host, RootCallOverlays& overlays, Dependencies dependencies,
                          QObject* parent = nullptr);
    ~TolvaneAppNativeCalls() override;

    // ---- RootNativeCalls ----
    void installChannelHandlers() override;
    void removeChannelHandlers() override;
    void pauseGates() override;
    void resetGates(bool active) override;
    void resetCallBootstrap(bool active) override;
    void clearRegistrationFlags() override;
    void clearNativePushRegistrationFlag() override;
    void resumeGates() override;
    void requestRegistrations() override { requestNativePushRegistration(); }
    [[nodiscard]] QCoro::Task<void> retryPendingOpen() override;
    [[nodiscard]] QCoro::Task<bool> consumeInitialAppUpdateOpen() override;
    [[nodiscard]] QCoro::Task<void> consumeNativeCallIntent() override;
    [[nodiscard]] QCoro::Task<void> registerIosVoipPush() override;
    [[nodiscard]] QCoro::Task<void> clearAllLocalCallUiAfterSignOut() override;
    void dispose() override;

    // ---- push registration ----
    void requestNativePushRegistration();
    void attemptNativePushRegistration();
    void attemptIosVoipPushRegistration();
    void attemptCallBootstrapRegistration();

    [[nodiscard]] NativePushRetryGate& nativePushGate() noexcept { return m_nativePushGate; }
    [[nodiscard]] NativePushRetryGate& voipPushGate() noexcept { return m_voipPushGate; }
    [[nodiscard]] NativePushRetryGate& callBootstrapGate() noexcept { return m_callBootstrapGate; }
    [[nodiscard]] NativePushCoordinator& nativePushCoordinator() noexcept { return m_nativePushCoordinator; }
    [[nodiscard]] const QString& voipPushToken() const noexcept { return m_voipPushToken; }

    // Only the registrations would set these; on this system they are only
    // cleared.
    struct RegistrationFlags {
        bool nativePushRegistered = false;
        bool nativePushRegistering = false;
        bool voipPushRegistered = false;
        bool voipPushRegistering = false;
        bool callBootstrapRegistered = false;
        bool callBootstrapRegistering = false;
    };
    [[nodiscard]] RegistrationFlags& registrationFlags() noexcept { return m_flags; }

    // ---- channels ----
    // Known methods answer true; others an invalid value ("not implemented").
    [[nodiscard]] QCoro::Task<QVariant> handleCallChannelMethod(MethodCall call);
    [[nodiscard]] QCoro::Task<QVariant> handleAppLinksChannelMethod(MethodCall call);

    // ---- call intents ----
    [[nodiscard]] static NativeCallIntent nativeCallIntentPayload(const QVariant& value);
    [[nodiscard]] QCoro::Task<void> openNativeCallIntentOnce(NativeCallIntent intent);
    [[nodiscard]] QCoro::Task<void> openNativeCallIntent(NativeCallIntent intent, int attempt = 0,
                                                         int networkAttempt = 0);
    // True: handled (claimed, declined or given up for good).
    [[nodiscard]] QCoro::Task<bool> tryRestrictedNativeCall(NativeCallIntent intent, QString action, QString callId);
    [[nodiscard]] QCoro::Task<void> discardExpiredNativeCallIntent(NativeCallIntent intent);
    [[nodiscard]] QCoro::Task<void> ackNativeCallIntent(NativeCallIntent intent);
    [[nodiscard]] const QSet<QString>& openingNativeCallIntents() const noexcept { return m_openingIntents; }

private:
    [[nodiscard]] bool mounted() const;
    [[nodiscard]] bool signedIn() const;
    [[nodiscard]] bool hasSessionToken() const;
    void dispatchControl(const NativeCallIntent& intent, const QString& action) const;
    // Best effort on "tolvane/calls": none on any failure.
    [[nodiscard]] QCoro::Task<std::optional<QVariant>> invokeCalls(QString method, QVariant arguments = {}) const;
    [[nodiscard]] QCoro::Task<bool> endNativeCall(QString callId) const;
    [[nodiscard]] QCoro::Task<bool> endChatCallSafely(QString threadId, QString callId, QString reason);
    [[nodiscard]] QCoro::Task<void> openWhenSignedIn(NativeCallIntent intent, int attempt, int networkAttempt);
    [[nodiscard]] QCoro::Task<void> openChatCall(NativeCallIntent intent, int attempt, int networkAttempt);
    [[nodiscard]] QCoro::Task<bool> openRestrictedCall(NativeCallIntent intent, QString callId,
                                                       std::shared_ptr<TolvaneApi> client, JsonObject claim);
    [[nodiscard]] std::optional<ChatThread> lookUpChat(const QString& threadId, const QString& username) const;
    [[nodiscard]] qint64 retryDelay(int attempt, std::optional<qint64> retryAfterMicros = std::nullopt) const;

    RootHost& m_host;
    RootCallOverlays& m_overlays;
    Dependencies m_deps;
    NativePushRetryGate m_nativePushGate;
    NativePushRetryGate m_voipPushGate;
    NativePushRetryGate m_callBootstrapGate;
    NativePushCoordinator m_nativePushCoordinator;
    QString m_voipPushToken;
    RegistrationFlags m_flags;
    QSet<QString> m_openingIntents;
    std::unique_ptr<MethodChannel> m_callsHandler;
    std::unique_ptr<MethodChannel> m_appLinksHandler;
    bool m_disposed = false;
};

// The intent's fields as the processing reads them.
namespace native_call_intent {
[[nodiscard]] QString callId(const NativeCallIntent& intent);
[[nodiscard]] QString action(const NativeCallIntent& intent);
[[nodiscard]] QString threadId(const NativeCallIntent& intent);
[[nodiscard]] QString username(const NativeCallIntent& intent);
[[nodiscard]] QString eventId(const NativeCallIntent& intent);
} // namespace native_call_intent

} // namespace vesk
