// The root's reactions to the life cycle and to every change notification
// of the state, and the pending in-app link.
#include "app/root/tolvane_app_state.h"

#include "core/api/recommendations/recommendation_client.h"
#include "core/state/app_state.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/content/app_state_content.h"
#include "core/state/security/app_state_passcode.h"
#include "core/util/async/spawn.h"
#include "engine/method_channel.h"
#include "shared/navigation/ui_host.h"

namespace vesk {

void TolvaneAppState::handleLifecycleChange(AppLifecycleState lifecycle)
{
    switch (lifecycle) {
    case AppLifecycleState::Resumed: {
        const bool wasInBackground = !m_appInForeground;
        if (m_mounted) {
            m_appInForeground = true;
            rebuild();
        }
        spawn(*m_services.state.runtime, resumeAfterUpdateCheck(wasInBackground));
        return;
    }
    case AppLifecycleState::Inactive:
        return;
    case AppLifecycleState::Hidden:
    case AppLifecycleState::Paused:
    case AppLifecycleState::Detached:
        goToBackground();
        return;
    }
}

void TolvaneAppState::goToBackground()
{
    if (!m_mounted) {
        return;
    }
    m_appInForeground = false;
    rebuild();
    m_nativeCalls->pauseGates();
    // Paused, not stopped: the resume continues the pulse where it was.
    m_state->content().pauseNotificationPulse();
    spawn(*m_services.state.runtime, m_state->recommendationClient().flush());
    spawn(*m_services.state.runtime, m_state->chat().persistChatAttachmentOutbox());
    spawn(*m_services.state.runtime, m_state->chat().clearTemporaryChatPlaintext(false));
    // At once: the lock layer is in place before the window comes back.
    m_state->appPasscode().lockApp();
}

bool TolvaneAppState::resumeGuardHolds() const
{
    return m_mounted && m_appInForeground && !m_updates->hasMandatoryUpdate();
}

QCoro::Task<void> TolvaneAppState::resumeAfterUpdateCheck(bool wasInBackground)
{
    QPointer<TolvaneAppState> self(this);
    QCoro::Task<void> policy = m_updates->consumeInitialUpdatePushOrCheck();
    co_await std::move(policy);
    if (!self || !self->resumeGuardHolds()) {
        co_return;
    }
    if (m_state->backendBindingBlocked()) {
        QCoro::Task<bool> prepare = m_updates->prepareBackendBinding();
        const bool prepared = co_await std::move(prepare);
        if (!self || !self->m_mounted || !self->m_appInForeground || !prepared) {
            co_return;
        }
        m_state->setBackendBindingBlocked(false);
        m_state->emit();
        spawn(*m_services.state.runtime, m_state->refreshRemote(true));
    }
    QCoro::Task<void> session = m_state->recoverSecureSessionAfterUnlock();
    co_await std::move(session);
    if (!self || !self->resumeGuardHolds()) {
        co_return;
    }
    if (m_state->awaitingInitialProfile() && !m_state->legalAccessBlocked()) {
        QCoro::Task<void> refresh = m_state->refreshRemote(false);
        co_await std::move(refresh);
        if (!self || !self->resumeGuardHolds()) {
            co_return;
        }
    }
    if (m_state->awaitingInitialProfile() || m_state->legalAccessBlocked()) {
        co_return;
    }
    m_state->chat().recoverInterruptedChatUploads();
    m_state->content().startNotificationPulse();
    spawn(*m_services.state.runtime, m_state->content().ensureFreshNativeAds());
    spawn(*m_services.state.runtime, m_nativeCalls->consumeNativeCallIntent());
    if (wasInBackground) {
        m_nativeCalls->clearNativePushRegistrationFlag();
    }
    m_nativeCalls->resumeGates();
}

void TolvaneAppState::handleStateUpdate()
{
    if (!m_mounted) {
        return;
    }
    AppState& state = *m_state;
    // 1. Appearance: only a theme or motion change rebuilds the widget.
    if (state.themePreference() != m_shownThemePreference || state.reduceMotion() != m_shownReduceMotion) {
        m_shownThemePreference = state.themePreference();
        m_shownReduceMotion = state.reduceMotion();
        rebuild();
    }
    // 2. Session.
    const bool hasSession = hasToken();
    const bool signedOut = m_hadSession && !hasSession;
    m_hadSession = hasSession;
    if (hasSession || signedOut) {
        ++m_signInGeneration;
    }
    if (signedOut) {
        spawn(*m_services.state.runtime, m_nativeCalls->clearAllLocalCallUiAfterSignOut());
    }
    // 3. Account.
    const bool accountChanged = !state.isCurrentAccountBoundary(m_lastAccountBoundary);
    m_lastAccountBoundary = state.captureAccountBoundary();
    m_callOverlays->closeInvalidChatCallOverlays(state);
    if (accountChanged) {
        m_nativeCalls->resetCallBootstrap(m_appInForeground);
        m_postFrameRetryScheduled = false;
        m_notifications->forgetConsideredNotifications();
        m_notifications->hideNotificationOverlay();
        resetNavigationForAccountChange();
    }
    // 4. Legal block.
    const bool blocked = state.legalAccessBlocked();
    if (blocked && !m_legalAccessWasBlocked) {
        resetNavigationForAccountChange();
    }
    m_legalAccessWasBlocked = blocked;
    // 5.–7. Presentation.
    const bool presentable =
        hasSession && !state.loading() && !state.appLocked() && !state.awaitingInitialProfile() && !blocked;
    if (presentable) {
        if (!state.shouldPromptThemeChoice()) {
            spawn(*m_services.state.runtime, openPendingAppLink());
            if (!m_appInForeground) {
                m_postFrameRetryScheduled = false;
                m_nativeCalls->pauseGates();
            } else {
                m_nativeCalls->requestRegistrations();
                if (!m_postFrameRetryScheduled) {
                    m_postFrameRetryScheduled = true;
                    afterNextFrame([this] {
                        if (m_postFrameRetryScheduled) {
                            spawn(*m_services.state.runtime, m_nativeCalls->retryPendingOpen());
                        }
                    });
                }
                m_notifications->presentNewNotifications();
            }
        }
    } else {
        m_postFrameRetryScheduled = false;
        if (!hasSession) {
            m_nativeCalls->clearRegistrationFlags();
            m_nativeCalls->resetGates(m_appInForeground);
        }
        if (state.appLocked() || !m_appInForeground || blocked) {
            m_nativeCalls->pauseGates();
        }
        m_notifications->forgetConsideredNotifications();
        m_notifications->hideNotificationOverlay();
    }
    // Home and chain follow every notification.
    recordHomeStage();
    applyChain();
    Q_EMIT changed();
}

void TolvaneAppState::resetNavigationForAccountChange()
{
    if (m_navigationResetPending) {
        return;
    }
    m_navigationResetPending = true;
    Q_EMIT changed();
    afterNextFrame([this] {
        if (m_mainNavigator) {
            m_mainNavigator->popToFirst();
        }
        m_navigationResetPending = false;
        rebuild();
    });
}

QCoro::Task<void> TolvaneAppState::consumeInitialAppLink()
{
    QPointer<TolvaneAppState> self(this);
    if (!m_services.messenger) {
        co_return;
    }
    QString link;
    try {
        MethodChannel channel(QStringLiteral("tolvane/app_links"), m_services.messenger);
        QCoro::Task<QVariant> call = channel.invokeMethod(QStringLiteral("consumeAppLink"));
        const QVariant reply = co_await std::move(call);
        link = reply.toString().trimmed();
    } catch (...) {
        // The desktop program serves nothing on this channel.
        co_return;
    }
    if (link.isEmpty() || !self || !self->m_mounted) {
        co_return;
    }
    m_pendingAppLink = link;
    try {
        QCoro::Task<void> open = openPendingAppLink();
        co_await std::move(open);
    } catch (...) {
        // Stays pending for the next state update.
    }
}

QCoro::Task<void> TolvaneAppState::openPendingAppLink()
{
    QPointer<TolvaneAppState> self(this);
    if (!m_mounted || m_openingAppLink || m_pendingAppLink.isEmpty() || m_state->loading() || m_state->appLocked() ||
        !hasToken() || m_state->awaitingInitialProfile() || m_state->legalAccessBlocked()) {
        co_return;
    }
    if (!m_mainNavigator) {
        afterNextFrame([this] { spawn(*m_services.state.runtime, openPendingAppLink()); });
        co_return;
    }
    m_openingAppLink = true;
    const QString link = m_pendingAppLink;
    bool opened = false;
    try {
        QCoro::Task<bool> open = m_linkOpener->openTolvaneAppLink(*m_mainNavigator, link, *m_state, true);
        opened = co_await std::move(open);
    } catch (...) {
        if (self) {
            self->m_openingAppLink = false;
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    if (opened && m_pendingAppLink == link) {
        m_pendingAppLink.clear();
    }
    m_openingAppLink = false;
}

} // namespace vesk
