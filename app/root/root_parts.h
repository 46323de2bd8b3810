#pragma once

// The root widget's state (TolvaneAppState) is one object in the system's
// design; here it is split into the root itself and four parts it owns:
// updates, the notification banner, the native push and call members, and
// the link router. The parts see the root through RootHost; the root drives
// them through the interfaces below. Each has a neutral stand-in so the
// root can be built and tested without them.

#include "core/json/json_value.h"
#include "core/models/chat_thread.h"

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QObject;

namespace vesk {

class AppState;
class UiHost;

// What the root's parts see of the root.
class RootHost {
public:
    RootHost() = default;
    RootHost(const RootHost&) = delete;
    RootHost& operator=(const RootHost&) = delete;
    virtual ~RootHost();

    // The root widget is still in place (false once it is disposed).
    [[nodiscard]] virtual bool isMounted() const = 0;
    [[nodiscard]] virtual bool appInForeground() const = 0;
    [[nodiscard]] virtual AppState& state() const = 0;
    // The main navigator, which holds every screen; null before its view exists.
    [[nodiscard]] virtual UiHost* mainNavigator() const = 0;
    // Runs callback after the next frame (skipped once the root is gone).
    virtual void afterNextFrame(std::function<void()> callback) = 0;
    // Something the root's QML shows changed: rebuild.
    virtual void rebuild() = 0;
    // Raised on every state update with a session and at sign-out.
    [[nodiscard]] virtual int signInGeneration() const = 0;
    // An in-app link to open once the state allows; starts the opening
    // without waiting.
    virtual void setPendingAppLinkAndOpen(QString link) = 0;
    // The object that carries the root's lifetime (for guards and contexts).
    [[nodiscard]] virtual QObject* lifetime() const = 0;
};

// The update members: the mandatory-update check, the optional prompt, the
// progress card and the backend binding at start.
class RootUpdates {
public:
    RootUpdates() = default;
    RootUpdates(const RootUpdates&) = delete;
    RootUpdates& operator=(const RootUpdates&) = delete;
    virtual ~RootUpdates();

    // Joins a running check; never throws.
    [[nodiscard]] virtual QCoro::Task<void> checkForMandatoryUpdate(bool forceOptional = false,
                                                                    bool requireFresh = false) = 0;
    [[nodiscard]] virtual QCoro::Task<void> consumeInitialUpdatePushOrCheck() = 0;
    [[nodiscard]] virtual bool hasMandatoryUpdate() const = 0;
    // After the first load and its next frame: marks the prompts ready and
    // proposes the optional offer when the service allows it.
    [[nodiscard]] virtual QCoro::Task<void> afterFirstLoad() = 0;
    // True: go on (a binding is installed, or none is needed); never throws.
    [[nodiscard]] virtual QCoro::Task<bool> prepareBackendBinding() = 0;
    // Cancels the progress poll; nothing runs afterwards.
    virtual void dispose() = 0;
};

// The in-app notification banner and its presentation.
class RootNotifications {
public:
    RootNotifications() = default;
    RootNotifications(const RootNotifications&) = delete;
    RootNotifications& operator=(const RootNotifications&) = delete;
    virtual ~RootNotifications();

    // On a presentable state update in the foreground: seeds the considered
    // set once, picks the candidates and shows the call or the banner.
    virtual void presentNewNotifications() = 0;
    // Empties the considered set and unseeds it.
    virtual void forgetConsideredNotifications() = 0;
    virtual void hideNotificationOverlay() = 0;
    // Cancels the banner timer and removes the banner.
    virtual void dispose() = 0;
};

// The native push registrations, their retry gates and the calls channel.
class RootNativeCalls {
public:
    RootNativeCalls() = default;
    RootNativeCalls(const RootNativeCalls&) = delete;
    RootNativeCalls& operator=(const RootNativeCalls&) = delete;
    virtual ~RootNativeCalls();

    // Installs (or removes) the handlers of "tolvane/calls" and "tolvane/app_links".
    virtual void installChannelHandlers() = 0;
    virtual void removeChannelHandlers() = 0;

    // The three retry gates.
    virtual void pauseGates() = 0;
    // All three with active = the flag (sign-out).
    virtual void resetGates(bool active) = 0;
    // The call-bootstrap gate alone, and its two registration flags cleared
    // (account change).
    virtual void resetCallBootstrap(bool active) = 0;
    // All six registration flags cleared.
    virtual void clearRegistrationFlags() = 0;
    // The native-push registration flag cleared (back from the background).
    virtual void clearNativePushRegistrationFlag() = 0;
    // All three resumed with their attempts (a successful return to the foreground).
    virtual void resumeGates() = 0;
    // On a presentable update in the foreground: the push gate, then the
    // call-bootstrap gate.
    virtual void requestRegistrations() = 0;
    [[nodiscard]] virtual QCoro::Task<void> retryPendingOpen() = 0;
    [[nodiscard]] virtual QCoro::Task<bool> consumeInitialAppUpdateOpen() = 0;

    [[nodiscard]] virtual QCoro::Task<void> consumeNativeCallIntent() = 0;
    [[nodiscard]] virtual QCoro::Task<void> registerIosVoipPush() = 0;
    [[nodiscard]] virtual QCoro::Task<void> clearAllLocalCallUiAfterSignOut() = 0;

    virtual void dispose() = 0;
};

// Opening the direct-call overlay for a chat (the call screens put it into
// the root's overlay layer, above the lock layer).
struct ChatCallOverlayRequest {
    ChatThread chat;
    QString callId;
    bool incoming = true;
    bool autoAnswer = false;
    bool resumeActive = false;
    std::optional<JsonObject> initialSession;
};

class RootCallOverlays {
public:
    RootCallOverlays() = default;
    RootCallOverlays(const RootCallOverlays&) = delete;
    RootCallOverlays& operator=(const RootCallOverlays&) = delete;
    virtual ~RootCallOverlays();

    // Whether the overlay opened.
    virtual bool openChatCallOverlay(UiHost& navigator, const ChatCallOverlayRequest& request) = 0;
    // On every state update: closes overlays whose chat or account went away.
    virtual void closeInvalidChatCallOverlays(AppState& state) = 0;
};

// The link router as the root uses it.
class RootLinkOpener {
public:
    RootLinkOpener() = default;
    RootLinkOpener(const RootLinkOpener&) = delete;
    RootLinkOpener& operator=(const RootLinkOpener&) = delete;
    virtual ~RootLinkOpener();

    // True when a screen, sheet or dialog target was opened; with
    // waitForClose, once it has closed.
    [[nodiscard]] virtual QCoro::Task<bool> openTolvaneAppLink(UiHost& navigator, QString link, AppState& state,
                                                               bool waitForClose = true) = 0;
};

} // namespace vesk
