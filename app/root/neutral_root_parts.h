#pragma once

#include "app/root/root_parts.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace vesk {

class AsyncRuntime;
class BinaryMessenger;
class Clock;
class FrameClock;
class RandomSource;
class SecureStore;
class TimerSource;

// What the root hands to each part it makes, besides itself.
struct RootPartServices {
    BinaryMessenger* messenger = nullptr;
    std::shared_ptr<TimerSource> timers;
    const Clock* clock = nullptr;
    AsyncRuntime* runtime = nullptr;
    FrameClock* frames = nullptr;
    RandomSource* random = nullptr;
    // The store the state was made with (the backend binding keeps its floor there).
    std::shared_ptr<SecureStore> secureStore;
};

// How the root makes its parts. Each entry is called once while the root is
// created (the native calls before the state exists: they must not ask the
// host for it while being made; the others after it). An empty entry gives
// the neutral stand-in.
struct RootPartsFactory {
    std::function<std::unique_ptr<RootNativeCalls>(RootHost&, const RootPartServices&)> nativeCalls;
    std::function<std::unique_ptr<RootUpdates>(RootHost&, const RootPartServices&)> updates;
    std::function<std::unique_ptr<RootNotifications>(RootHost&, const RootPartServices&)> notifications;
    std::function<std::unique_ptr<RootLinkOpener>(RootHost&, const RootPartServices&)> linkOpener;
    std::function<std::unique_ptr<RootCallOverlays>(RootHost&, const RootPartServices&)> callOverlays;

    // The parts' own layers in the root's QML; empty shows nothing.
    QUrl updateOverlayUrl;
    QUrl progressCardUrl;
    QUrl bannerUrl;
};

// No mandatory or optional update ever; the binding preparer answers true.
class NeutralRootUpdates final : public RootUpdates {
public:
    [[nodiscard]] QCoro::Task<void> checkForMandatoryUpdate(bool forceOptional, bool requireFresh) override;
    [[nodiscard]] QCoro::Task<void> consumeInitialUpdatePushOrCheck() override;
    [[nodiscard]] bool hasMandatoryUpdate() const override { return false; }
    [[nodiscard]] QCoro::Task<void> afterFirstLoad() override;
    [[nodiscard]] QCoro::Task<bool> prepareBackendBinding() override;
    void dispose() override {}
};

// Presents nothing.
class NeutralRootNotifications final : public RootNotifications {
public:
    void presentNewNotifications() override {}
    void forgetConsideredNotifications() override {}
    void hideNotificationOverlay() override {}
    void dispose() override {}
};

// Gates that do nothing; no handlers, no intents.
class NeutralRootNativeCalls final : public RootNativeCalls {
public:
    void installChannelHandlers() override {}
    void removeChannelHandlers() override {}
    void pauseGates() override {}
    void resetGates(bool) override {}
    void resetCallBootstrap(bool) override {}
    void clearRegistrationFlags() override {}
    void clearNativePushRegistrationFlag() override {}
    void resumeGates() override {}
    void requestRegistrations() override {}
    [[nodiscard]] QCoro::Task<void> retryPendingOpen() override;
    [[nodiscard]] QCoro::Task<bool> consumeInitialAppUpdateOpen() override;
    [[nodiscard]] QCoro::Task<void> consumeNativeCallIntent() override;
    [[nodiscard]] QCoro::Task<void> registerIosVoipPush() override;
    [[nodiscard]] QCoro::Task<void> clearAllLocalCallUiAfterSignOut() override;
    void dispose() override {}
};

// Opens nothing.
class NeutralRootLinkOpener final : public RootLinkOpener {
public:
    [[nodiscard]] QCoro::Task<bool> openTolvaneAppLink(UiHost& navigator, QString link, AppState& state,
                                                       bool waitForClose) override;
};

// No overlay.
class NeutralRootCallOverlays final : public RootCallOverlays {
public:
    bool openChatCallOverlay(UiHost&, const ChatCallOverlayRequest&) override { return false; }
    void closeInvalidChatCallOverlays(AppState&) override {}
};

// Every entry empty: the neutral parts and no layer components.
[[nodiscard]] RootPartsFactory neutralRootPartsFactory();

} // namespace vesk
