#include "app/root/tolvane_app_state.h"

#include "core/api/recommendations/recommendation_client.h"
#include "core/api/tolvane_api.h"
#include "core/state/app_state.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/content/app_state_content.h"
#include "core/state/app_state_scope.h"
#include "core/state/auth/app_state_auth.h"
#include "core/state/security/app_state_passcode.h"
#include "core/util/async/frame_clock.h"
#include "core/util/async/next_turn.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/spawn.h"
#include "core/util/errors.h"
#include "engine/host_channel_names.h"
#include "engine/method_channel.h"
#include "shared/lifecycle/lifecycle_service.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/theme/tolvane_theme.h"
#include "core/util/async/completed_task.h"

namespace vesk {
namespace {

const QString kAppLinksChannel = QStringLiteral("tolvane/app_links");

template<typename Part>
std::unique_ptr<Part> makePart(const std::function<std::unique_ptr<Part>(RootHost&, const RootPartServices&)>& factory,
                               RootHost& host, const RootPartServices& services, auto neutral)
{
    std::unique_ptr<Part> part = factory ? factory(host, services) : nullptr;
    return part ? std::move(part) : neutral();
}

} // namespace

TolvaneAppState::TolvaneAppState(AppAppearancePreferences initial, TolvaneAppServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_factory(std::move(m_services.parts))
{
    if (!m_services.state.runtime || !m_services.state.frames) {
        throw ArgumentError(QStringLiteral("The root needs an async runtime and a frame clock"));
    }
    m_partServices = RootPartServices{.messenger = m_services.messenger,
                                      .timers = m_services.state.timers,
                                      .clock = m_services.state.clock,
                                      .runtime = m_services.state.runtime,
                                      .frames = m_services.state.frames,
                                      .random = m_services.state.random,
                                      .secureStore = m_services.state.secureStore};
    // 1. Observe the life cycle; back requests and accessibility changes come from QML.
    if (m_services.lifecycle) {
        m_lifecycleConnection = connect(m_services.lifecycle, &LifecycleService::stateChanged, this,
                                        [this](AppLifecycleState lifecycle) { handleLifecycleChange(lifecycle); });
    }
    // The call overlays and the link opener come first: the native calls and
    // the banner are made over them.
    m_callOverlays = makePart<RootCallOverlays>(m_factory.callOverlays, *this, m_partServices,
                                                [] { return std::make_unique<NeutralRootCallOverlays>(); });
    m_linkOpener = makePart<RootLinkOpener>(m_factory.linkOpener, *this, m_partServices,
                                            [] { return std::make_unique<NeutralRootLinkOpener>(); });
    // 2. Foreground as reported now.
    m_nativeCalls = makePart<RootNativeCalls>(m_factory.nativeCalls, *this, m_partServices,
                                              [] { return std::make_unique<NeutralRootNativeCalls>(); });
    m_appInForeground = !m_services.lifecycle || m_services.lifecycle->inForeground();
    if (!m_appInForeground) {
        m_nativeCalls->pauseGates();
    }
    // 3. Handlers of the platform side's channels.
    m_nativeCalls->installChannelHandlers();
    // 4. The state.
    m_state = std::make_unique<AppState>(m_services.state);
    m_notifications = makePart<RootNotifications>(m_factory.notifications, *this, m_partServices,
                                                  [] { return std::make_unique<NeutralRootNotifications>(); });
    // 5.–6. Appearance first, then what the widget is built with.
    m_state->restoreAppearancePreferences(initial);
    m_shownThemePreference = m_state->themePreference();
    m_shownReduceMotion = m_state->reduceMotion();
    m_hadSession = hasToken();
    // 7. Updates.
    m_updates = makePart<RootUpdates>(m_factory.updates, *this, m_partServices,
                                      [] { return std::make_unique<NeutralRootUpdates>(); });
    // 8. The three hooks.
    m_state->backendBindingPreparer = [this]() { return m_updates->prepareBackendBinding(); };
    m_state->sessionRecoveryCallback = [this]() { return sessionRecoveryGate(QPointer<TolvaneAppState>(this)); };
    m_state->api()->onUpdateRequired = [this] {
        spawn(*m_services.state.runtime, m_updates->checkForMandatoryUpdate(false, true));
    };
    // 9.–10. The account seen last, and the listener.
    m_lastAccountBoundary = m_state->captureAccountBoundary();
    m_stateConnection = connect(m_state.get(), &AppState::changed, this, [this] { handleStateUpdate(); });
    if (m_services.engine) {
        AppStateScope::install(*m_services.engine, m_state.get());
    }
    if (m_services.theme) {
        // A platform brightness or animation change rebuilds the widget.
        m_themeConnection = connect(m_services.theme, &TolvaneTheme::changed, this,
                                    [this, animationsOff = m_services.theme->platformDisablesAnimations()]() mutable {
                                        if (!m_mounted) {
                                            return;
                                        }
                                        const bool off = m_services.theme->platformDisablesAnimations();
                                        if (off != animationsOff) {
                                            animationsOff = off;
                                            accessibilityFeaturesChanged();
                                            return;
                                        }
                                        applyChain();
                                    });
    }
    // The first build.
    rebuild();
    // 11. The start sequence.
    spawn(*m_services.state.runtime, loadStateAfterUpdateCheck());
    // 12. After the first frame.
    afterNextFrame([this] { runPostFirstFrame(); });
}

TolvaneAppState::~TolvaneAppState()
{
    dispose();
}

AppState& TolvaneAppState::state() const
{
    if (!m_state) {
        throw StateError(QStringLiteral("The root's state does not exist yet"));
    }
    return *m_state;
}

QObject* TolvaneAppState::updatesObject() const
{
    return dynamic_cast<QObject*>(m_updates.get());
}

QObject* TolvaneAppState::notificationsObject() const
{
    return dynamic_cast<QObject*>(m_notifications.get());
}

void TolvaneAppState::afterNextFrame(std::function<void()> callback)
{
    if (!m_mounted) {
        return;
    }
    m_services.state.frames->afterNextFrame(this, [this, callback = std::move(callback)] {
        if (m_mounted) {
            callback();
        }
    });
}

void TolvaneAppState::rebuild()
{
    if (!m_mounted) {
        return;
    }
    ++m_appBuilds;
    applyChain();
    Q_EMIT changed();
}

void TolvaneAppState::setPendingAppLinkAndOpen(QString link)
{
    m_pendingAppLink = std::move(link);
    spawn(*m_services.state.runtime, openPendingAppLink());
}

bool TolvaneAppState::hasToken() const
{
    return m_state && m_state->token().has_value() && !m_state->token()->isEmpty();
}

// ---- start ----

QCoro::Task<void> TolvaneAppState::loadStateAfterUpdateCheck()
{
    QPointer<TolvaneAppState> self(this);
    QCoro::Task<void> check = m_updates->checkForMandatoryUpdate(false, false);
    co_await std::move(check);
    if (!self || !self->m_mounted) {
        co_return;
    }
    m_state->setUpdateRequired(m_updates->hasMandatoryUpdate());
    QCoro::Task<void> load = m_state->load();
    co_await std::move(load);
    if (!self || !self->m_mounted) {
        co_return;
    }
    QCoro::Task<void> frame = nextFrame();
    co_await std::move(frame);
    if (!self || !self->m_mounted) {
        co_return;
    }
    QCoro::Task<void> prompts = m_updates->afterFirstLoad();
    co_await std::move(prompts);
}

QCoro::Task<void> TolvaneAppState::nextFrame()
{
    OneShot<void> frame;
    m_services.state.frames->afterNextFrame(this, [frame]() mutable { frame.complete(); });
    QCoro::Task<void> waiting = frame.wait();
    co_await std::move(waiting);
}

QCoro::Task<bool> TolvaneAppState::sessionRecoveryGate(QPointer<TolvaneAppState> self)
{
    if (!self || !self->m_mounted) {
        co_return false;
    }
    if (self->m_updates->hasMandatoryUpdate()) {
        co_return true;
    }
    QCoro::Task<void> check = self->m_updates->checkForMandatoryUpdate(false, false);
    co_await std::move(check);
    co_return self && self->m_mounted && self->m_updates->hasMandatoryUpdate();
}

void TolvaneAppState::runPostFirstFrame()
{
    AsyncRuntime& runtime = *m_services.state.runtime;
    spawn(runtime, m_nativeCalls->consumeNativeCallIntent());
    spawn(runtime, voipAfterPushPreparation(QPointer<TolvaneAppState>(this)));
    spawn(runtime, m_updates->consumeInitialUpdatePushOrCheck());
    spawn(runtime, consumeInitialAppLink());
}

QCoro::Task<void> TolvaneAppState::voipAfterPushPreparation(QPointer<TolvaneAppState> self)
{
    // The desktop has no push services to prepare before the VoIP registration.
    QCoro::Task<void> preparation = completedTask();
    co_await std::move(preparation);
    if (!self || !self->m_mounted) {
        co_return;
    }
    QCoro::Task<void> voip = self->m_nativeCalls->registerIosVoipPush();
    co_await std::move(voip);
}

// ---- home and chain ----

RootHome TolvaneAppState::home() const
{
    const AppState& state = *m_state;
    return chooseRootHome({.loading = state.loading(),
                           .hasToken = hasToken(),
                           .backendBindingBlocked = state.backendBindingBlocked(),
                           .secureStorageUnavailable = state.secureStorageUnavailable(),
                           .legalAccessBlocked = state.legalAccessBlocked(),
                           .awaitingInitialProfile = state.awaitingInitialProfile(),
                           .refreshingRemote = state.refreshingRemote()});
}

bool TolvaneAppState::hidden() const
{
    return m_state->appLocked() || m_navigationResetPending;
}

bool TolvaneAppState::lockLayerShown() const
{
    return m_state->appLocked();
}

bool TolvaneAppState::offlineStripShown() const
{
    return m_state->backendBindingBlocked() && hasToken() && !m_state->loading();
}

bool TolvaneAppState::mandatoryUpdateShown() const
{
    return m_updates->hasMandatoryUpdate();
}

QString TolvaneAppState::shownThemePreferenceName() const
{
    return appThemePreferenceName(m_shownThemePreference);
}

int TolvaneAppState::themeAnimationMs() const
{
    const bool platformOff = m_services.theme && m_services.theme->platformDisablesAnimations();
    return m_shownReduceMotion || platformOff ? 0 : kThemeAnimationMs;
}

Brightness TolvaneAppState::effectiveBrightness() const
{
    switch (m_shownThemePreference) {
    case AppThemePreference::Light: return Brightness::Light;
    case AppThemePreference::Dark: return Brightness::Dark;
    case AppThemePreference::System: break;
    }
    return m_services.theme && m_services.theme->platformDark() ? Brightness::Dark : Brightness::Light;
}

void TolvaneAppState::applyChain()
{
    const Brightness brightness = effectiveBrightness();
    if (TolvaneTheme* theme = m_services.theme) {
        const QSignalBlocker quiet(this);
        theme->setFollowsPlatform(m_shownThemePreference == AppThemePreference::System);
        theme->setActiveBrightness(brightness);
        theme->setLargeText(m_state->largeText());
        theme->setReduceMotion(m_state->reduceMotion());
    }
    syncNativeWindowTheme(brightness);
}

void TolvaneAppState::syncNativeWindowTheme(Brightness brightness)
{
    if (m_nativeWindowBrightness == brightness) {
        return;
    }
    m_nativeWindowBrightness = brightness;
    afterNextFrame([this, brightness] {
        if (m_nativeWindowBrightness != brightness || !m_services.messenger) {
            return;
        }
        spawn(*m_services.state.runtime, sendDarkMode(m_services.messenger, brightness == Brightness::Dark));
    });
}

QCoro::Task<void> TolvaneAppState::sendDarkMode(BinaryMessenger* messenger, bool dark)
{
    MethodChannel channel(QString(host_channels::kTheme), messenger);
    try {
        QCoro::Task<QVariant> call = channel.invokeMethod(QStringLiteral("setDarkMode"), QVariant(dark));
        co_await std::move(call);
    } catch (...) {
        // The frame keeps its colour; never retried for the same brightness.
    }
}

void TolvaneAppState::recordHomeStage()
{
    if (home() != RootHome::ProfileRetry) {
        return;
    }
    QPointer<TolvaneAppState> self(this);
    m_state->auth().recordAuthDisplayStage(AuthDisplayStage::profileUnavailable, [self] {
        // The home is the main navigator's first route: current while nothing is above it.
        return self && self->m_mounted && self->home() == RootHome::ProfileRetry && self->m_mainNavigator &&
               !self->m_mainNavigator->canPop();
    });
}

// ---- QML actions ----

void TolvaneAppState::setThemeGateUrl(const QUrl& url)
{
    if (m_themeGateUrl != url) {
        m_themeGateUrl = url;
        Q_EMIT changed();
    }
}

void TolvaneAppState::runHomeAction(RootHomeAction action)
{
    switch (action) {
    case RootHomeAction::None: return;
    case RootHomeAction::RetryStart: retryStart(); return;
    case RootHomeAction::RetrySecureSession: retrySecureSession(); return;
    case RootHomeAction::RetryProfile: retryProfile(); return;
    case RootHomeAction::SignOut: signOut(); return;
    }
}

void TolvaneAppState::homeRetry()
{
    runHomeAction(homeView().retry);
}

void TolvaneAppState::homeSignOut()
{
    runHomeAction(homeView().signOut);
}

void TolvaneAppState::retryStart()
{
    spawn(*m_services.state.runtime, loadStateAfterUpdateCheck());
}

void TolvaneAppState::retrySecureSession()
{
    spawn(*m_services.state.runtime, m_state->recoverSecureSessionAfterUnlock());
}

void TolvaneAppState::retryProfile()
{
    spawn(*m_services.state.runtime, m_state->refreshRemote(false));
}

void TolvaneAppState::signOut()
{
    spawn(*m_services.state.runtime, m_state->logout());
}

bool TolvaneAppState::handleSystemBack()
{
    if (!m_mounted || !m_state->appLocked()) {
        return false;
    }
    if (m_lockNavigator && m_lockNavigator->canPop()) {
        m_lockNavigator->maybePop();
    }
    return true;
}

void TolvaneAppState::attachMainNavigator(QObject* navigator)
{
    m_mainNavigatorObject = navigator;
    setMainNavigator(qobject_cast<TolvaneNavigator*>(navigator));
}

void TolvaneAppState::attachLockNavigator(QObject* navigator)
{
    m_lockNavigatorObject = navigator;
    setLockNavigator(qobject_cast<TolvaneNavigator*>(navigator));
}

void TolvaneAppState::setMainNavigator(UiHost* navigator)
{
    m_mainNavigator = navigator;
    if (auto* object = dynamic_cast<QObject*>(navigator)) {
        connect(object, &QObject::destroyed, this, [this, object] {
            if (dynamic_cast<QObject*>(m_mainNavigator) == object) {
                m_mainNavigator = nullptr;
            }
        });
    }
}

void TolvaneAppState::setLockNavigator(UiHost* navigator)
{
    m_lockNavigator = navigator;
    if (auto* object = dynamic_cast<QObject*>(navigator)) {
        connect(object, &QObject::destroyed, this, [this, object] {
            if (dynamic_cast<QObject*>(m_lockNavigator) == object) {
                m_lockNavigator = nullptr;
            }
        });
    }
}

void TolvaneAppState::accessibilityFeaturesChanged()
{
    rebuild();
}

// ---- disposal ----

void TolvaneAppState::dispose()
{
    if (!m_mounted) {
        return;
    }
    m_mounted = false;
    disconnect(m_lifecycleConnection);
    disconnect(m_themeConnection);
    m_nativeCalls->removeChannelHandlers();
    disconnect(m_stateConnection);
    m_state->sessionRecoveryCallback = nullptr;
    m_state->backendBindingPreparer = nullptr;
    m_state->api()->onUpdateRequired = nullptr;
    m_updates->dispose();
    m_notifications->dispose();
    m_nativeCalls->pauseGates();
    m_nativeCalls->dispose();
    if (m_services.engine) {
        AppStateScope::install(*m_services.engine, nullptr);
    }
    m_state->dispose();
}

} // namespace vesk
