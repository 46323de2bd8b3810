#pragma once

#include "app/root/neutral_root_parts.h"
#include "app/root/root_home.h"
#include "app/root/root_parts.h"
#include "core/state/app_account_boundary.h"
#include "core/state/app_appearance_preferences.h"
#include "core/state/app_state_services.h"
#include "shared/lifecycle/app_lifecycle_state.h"
#include "shared/theme/brightness.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QQmlEngine;

namespace vesk {

class AppState;
class BinaryMessenger;
class FrameClock;
class LifecycleService;
class TolvaneTheme;

// What the root is made from. The state's own services (stores, timers,
// clocks, random, runtime, frames) are required; the others may be null in
// tests (no lifecycle: always in the foreground; no theme: brightness from
// the preference alone; no engine: the state is not installed for QML).
struct TolvaneAppServices {
    AppStateServices state;
    BinaryMessenger* messenger = nullptr;
    LifecycleService* lifecycle = nullptr;
    TolvaneTheme* theme = nullptr;
    QQmlEngine* engine = nullptr;
    RootPartsFactory parts;
};

// The root widget's state: owns the one AppState and the root's parts, runs
// the start sequence, chooses the home, keeps the layers (lock, offline
// strip, hidden main stack) and reacts to the life cycle and to every
// change notification of the state. changed() is its one notification.
class TolvaneAppState : public QObject, public RootHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The entry point creates the root state.")
    Q_MOC_INCLUDE("core/state/app_state.h")
    Q_PROPERTY(vesk::AppState* appState READ appStatePointer CONSTANT)
    Q_PROPERTY(QString home READ homeName NOTIFY changed)
    Q_PROPERTY(QUrl homeUrl READ homeUrl NOTIFY changed)
    Q_PROPERTY(QString homeMessage READ homeMessage NOTIFY changed)
    Q_PROPERTY(bool homeHasRetry READ homeHasRetry NOTIFY changed)
    Q_PROPERTY(bool homeHasSignOut READ homeHasSignOut NOTIFY changed)
    Q_PROPERTY(bool homeTakesState READ homeTakesState NOTIFY changed)
    Q_PROPERTY(QUrl themeGateUrl READ themeGateUrl WRITE setThemeGateUrl NOTIFY changed)
    Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
    Q_PROPERTY(bool lockLayerShown READ lockLayerShown NOTIFY changed)
    Q_PROPERTY(bool offlineStripShown READ offlineStripShown NOTIFY changed)
    Q_PROPERTY(bool mandatoryUpdateShown READ mandatoryUpdateShown NOTIFY changed)
    Q_PROPERTY(QString shownThemePreference READ shownThemePreferenceName NOTIFY changed)
    Q_PROPERTY(bool shownReduceMotion READ shownReduceMotion NOTIFY changed)
    Q_PROPERTY(int themeAnimationMs READ themeAnimationMs NOTIFY changed)
    Q_PROPERTY(QUrl updateOverlayUrl READ updateOverlayUrl CONSTANT)
    Q_PROPERTY(QUrl progressCardUrl READ progressCardUrl CONSTANT)
    Q_PROPERTY(QUrl bannerUrl READ bannerUrl CONSTANT)
    Q_PROPERTY(QObject* updates READ updatesObject CONSTANT)
    Q_PROPERTY(QObject* notifications READ notificationsObject CONSTANT)

public:
    static constexpr int kThemeAnimationMs = 220;

    // Creation steps in order; the start sequence runs without waiting.
    TolvaneAppState(AppAppearancePreferences initial, TolvaneAppServices services, QObject* parent = nullptr);
    ~TolvaneAppState() override;

    // ---- RootHost ----
    [[nodiscard]] bool isMounted() const override { return m_mounted; }
    [[nodiscard]] bool appInForeground() const override { return m_appInForeground; }
    [[nodiscard]] AppState& state() const override;
    [[nodiscard]] UiHost* mainNavigator() const override { return m_mainNavigator; }
    void afterNextFrame(std::function<void()> callback) override;
    void rebuild() override;
    [[nodiscard]] int signInGeneration() const override { return m_signInGeneration; }
    void setPendingAppLinkAndOpen(QString link) override;
    [[nodiscard]] QObject* lifetime() const override { return const_cast<TolvaneAppState*>(this); }

    // ---- the start sequence and the home ----
    [[nodiscard]] QCoro::Task<void> loadStateAfterUpdateCheck();
    [[nodiscard]] RootHome home() const;
    [[nodiscard]] QString homeName() const { return rootHomeName(home()); }
    [[nodiscard]] RootHomeView homeView() const { return rootHomeView(home(), m_themeGateUrl); }
    [[nodiscard]] QUrl homeUrl() const { return homeView().page; }
    [[nodiscard]] QString homeMessage() const { return homeView().message; }
    [[nodiscard]] bool homeHasRetry() const { return homeView().retry != RootHomeAction::None; }
    [[nodiscard]] bool homeHasSignOut() const { return homeView().signOut != RootHomeAction::None; }
    [[nodiscard]] bool homeTakesState() const { return homeView().takesState; }
    // The page the shell's home shows (the theme choice gate; tests put a stand-in there).
    [[nodiscard]] QUrl themeGateUrl() const { return m_themeGateUrl; }
    void setThemeGateUrl(const QUrl& url);
    // The chain around every screen.
    [[nodiscard]] bool hidden() const;
    [[nodiscard]] bool lockLayerShown() const;
    [[nodiscard]] bool offlineStripShown() const;
    [[nodiscard]] bool mandatoryUpdateShown() const;
    [[nodiscard]] AppThemePreference shownThemePreference() const { return m_shownThemePreference; }
    [[nodiscard]] QString shownThemePreferenceName() const;
    [[nodiscard]] bool shownReduceMotion() const { return m_shownReduceMotion; }
    [[nodiscard]] int themeAnimationMs() const;

    // ---- lifecycle and state reactions ----
    void handleLifecycleChange(AppLifecycleState lifecycle);
    [[nodiscard]] QCoro::Task<void> resumeAfterUpdateCheck(bool wasInBackground);
    void handleStateUpdate();
    void resetNavigationForAccountChange();
    [[nodiscard]] QCoro::Task<void> consumeInitialAppLink();
    [[nodiscard]] QCoro::Task<void> openPendingAppLink();
    void syncNativeWindowTheme(Brightness brightness);

    // ---- for QML ----
    // The home's "Повторить" and "Выйти": what the shown home offers.
    Q_INVOKABLE void homeRetry();
    Q_INVOKABLE void homeSignOut();
    // Both "Повторить" buttons after a failed connection.
    Q_INVOKABLE void retryStart();
    // The session retry screen.
    Q_INVOKABLE void retrySecureSession();
    // The profile retry screen.
    Q_INVOKABLE void retryProfile();
    Q_INVOKABLE void signOut();
    // True when the request was consumed (always while locked).
    Q_INVOKABLE bool handleSystemBack();
    // The main navigator and the lock layer's navigator (TolvaneNavigator
    // objects, or null when their view goes).
    Q_INVOKABLE void attachMainNavigator(QObject* navigator);
    Q_INVOKABLE void attachLockNavigator(QObject* navigator);
    void setMainNavigator(UiHost* navigator);
    void setLockNavigator(UiHost* navigator);
    // The platform's accessibility features changed: rebuild.
    Q_INVOKABLE void accessibilityFeaturesChanged();

    // Final; the order of the root's disposal.
    void dispose();

    // ---- the parts, for one another and for tests ----
    [[nodiscard]] RootUpdates& updates() const { return *m_updates; }
    [[nodiscard]] RootNotifications& notifications() const { return *m_notifications; }
    [[nodiscard]] RootCallOverlays& callOverlays() const { return *m_callOverlays; }
    [[nodiscard]] RootLinkOpener& linkOpener() const { return *m_linkOpener; }
    [[nodiscard]] RootNativeCalls& nativeCalls() const { return *m_nativeCalls; }
    // The parts' own objects for their QML layers; null for a part that has none.
    [[nodiscard]] QObject* updatesObject() const;
    [[nodiscard]] QObject* notificationsObject() const;
    [[nodiscard]] int appBuilds() const noexcept { return m_appBuilds; }
    [[nodiscard]] bool navigationResetPending() const noexcept { return m_navigationResetPending; }
    [[nodiscard]] const QString& pendingAppLink() const noexcept { return m_pendingAppLink; }
    [[nodiscard]] bool openingAppLink() const noexcept { return m_openingAppLink; }
    [[nodiscard]] std::optional<Brightness> nativeWindowBrightness() const noexcept { return m_nativeWindowBrightness; }

    [[nodiscard]] QUrl updateOverlayUrl() const { return m_factory.updateOverlayUrl; }
    [[nodiscard]] QUrl progressCardUrl() const { return m_factory.progressCardUrl; }
    [[nodiscard]] QUrl bannerUrl() const { return m_factory.bannerUrl; }

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] AppState* appStatePointer() const { return m_state.get(); }
    [[nodiscard]] bool hasToken() const;
    [[nodiscard]] bool resumeGuardHolds() const;
    [[nodiscard]] Brightness effectiveBrightness() const;
    // The chain of every build: theme, text and motion into the theme, and
    // the window frame's brightness.
    void applyChain();
    void recordHomeStage();
    void runHomeAction(RootHomeAction action);
    void runPostFirstFrame();
    void goToBackground();
    [[nodiscard]] QCoro::Task<void> nextFrame();

    static QCoro::Task<bool> sessionRecoveryGate(QPointer<TolvaneAppState> self);
    static QCoro::Task<void> sendDarkMode(BinaryMessenger* messenger, bool dark);
    static QCoro::Task<void> voipAfterPushPreparation(QPointer<TolvaneAppState> self);

    TolvaneAppServices m_services;
    RootPartsFactory m_factory;
    RootPartServices m_partServices;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<RootNativeCalls> m_nativeCalls;
    std::unique_ptr<RootUpdates> m_updates;
    std::unique_ptr<RootNotifications> m_notifications;
    std::unique_ptr<RootLinkOpener> m_linkOpener;
    std::unique_ptr<RootCallOverlays> m_callOverlays;
    QPointer<QObject> m_mainNavigatorObject;
    QPointer<QObject> m_lockNavigatorObject;
    UiHost* m_mainNavigator = nullptr;
    UiHost* m_lockNavigator = nullptr;
    QMetaObject::Connection m_lifecycleConnection;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_themeConnection;

    bool m_mounted = true;
    bool m_appInForeground = true;
    AppAccountBoundary m_lastAccountBoundary;
    bool m_hadSession = false;
    bool m_legalAccessWasBlocked = false;
    int m_signInGeneration = 0;
    bool m_navigationResetPending = false;
    QString m_pendingAppLink;
    bool m_openingAppLink = false;
    bool m_postFrameRetryScheduled = false;
    AppThemePreference m_shownThemePreference = AppThemePreference::System;
    bool m_shownReduceMotion = false;
    std::optional<Brightness> m_nativeWindowBrightness;
    int m_appBuilds = 0;
    QUrl m_themeGateUrl = defaultThemeGateUrl();
};

} // namespace vesk
