#include "tolvane_app_notifications.h"

#include "native_call_chat.h"
#include "notification_banner_texts.h"

#include "core/state/app_state.h"
#include "core/state/chat/app_state_chat.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "shared/services/trusted_media_network_access.h"
#include "engine/method_channel.h"

#include <QColor>
#include <QStringList>

namespace vesk {

namespace {
constexpr qint64 kBannerMicros = 1'000'000;
} // namespace

bool TolvaneAppNotifications::sessionTokenPresent(const AppState& state)
{
    return state.token() && !state.token()->isEmpty();
}

TolvaneAppNotifications::TolvaneAppNotifications(RootHost& host, RootCallOverlays& callOverlays, RootLinkOpener& links,
                                                 TimerSource& timers, const Clock& clock, BinaryMessenger* messenger,
                                                 QObject* parent)
    : QObject(parent),
      m_host(host),
      m_callOverlays(callOverlays),
      m_links(links),
      m_timers(timers),
      m_clock(clock),
      m_messenger(messenger),
      // The state's store is fixed for its life; holding it keeps a queued
      // claim valid even past the root.
      m_notificationLedger([preferences = host.state().preferences()] { return preferences; }, clock)
{
}

TolvaneAppNotifications::~TolvaneAppNotifications() = default;

void TolvaneAppNotifications::presentNewNotifications()
{
    if (m_disposed) {
        return;
    }
    const QList<InAppNotificationItem> notifications = m_host.state().chat().inAppNotifications();
    const auto pick =
        pickNotificationToPresent(notifications, m_consideredNotificationIds, m_consideredIdsSeeded, m_clock.now());
    if (!pick) {
        return;
    }
    if (pick->incomingCall) {
        showIncomingCall(pick->item);
    } else {
        showNotificationOverlay(pick->item);
    }
}

void TolvaneAppNotifications::forgetConsideredNotifications()
{
    m_consideredNotificationIds.clear();
    m_consideredIdsSeeded = false;
}

void TolvaneAppNotifications::hideNotificationOverlay()
{
    m_notificationOverlayTimer.cancel();
    setBanner(std::nullopt);
}

void TolvaneAppNotifications::dispose()
{
    m_disposed = true;
    hideNotificationOverlay();
}

void TolvaneAppNotifications::closeBanner()
{
    hideNotificationOverlay();
}

void TolvaneAppNotifications::openBanner(const QString& notificationId)
{
    if (m_disposed || !m_banner || m_banner->id() != notificationId) {
        return;
    }
    spawn(m_host.state().asyncRuntime(), openNotificationFromBanner(*m_banner));
}

void TolvaneAppNotifications::setBanner(std::optional<InAppNotificationItem> notification)
{
    if (!m_banner && !notification) {
        return;
    }
    m_banner = std::move(notification);
    Q_EMIT changed();
}

QVariantMap TolvaneAppNotifications::banner() const
{
    if (!m_banner) {
        return {};
    }
    const NotificationBannerTexts texts = notificationBannerTexts(*m_banner);
    const NotificationAvatarTile tile = notificationAvatarTile(*m_banner);
    return {
        {QStringLiteral("id"), m_banner->id()},
        {QStringLiteral("objectName"), notificationBannerObjectName(m_banner->id())},
        {QStringLiteral("kindLabel"), texts.kindLabel},
        {QStringLiteral("title"), texts.title},
        {QStringLiteral("preview"), texts.preview},
        {QStringLiteral("hasSticker"), texts.hasSticker()},
        // Images of the service or of another user reach the engine only
        // when the media trust rules accept them; a refused sticker shows
        // as one that failed to load.
        {QStringLiteral("stickerImage"), trustedRemoteImageSource(texts.stickerImage)},
        {QStringLiteral("stickerImageRefused"),
         !texts.stickerImage.isEmpty() && trustedRemoteImageSource(texts.stickerImage).isEmpty()},
        {QStringLiteral("stickerEmoji"), texts.stickerEmoji},
        {QStringLiteral("accessibleLabel"), texts.accessibleLabel},
        {QStringLiteral("avatarUrl"), trustedRemoteImageSource(notificationAvatarUrl(*m_banner))},
        {QStringLiteral("avatarIcon"), tile.icon},
        {QStringLiteral("avatarColor"), QColor::fromRgba(tile.color)},
    };
}

void TolvaneAppNotifications::showNotificationOverlay(const InAppNotificationItem& notification)
{
    if (m_disposed) {
        return;
    }
    spawn(m_host.state().asyncRuntime(), showNotificationOverlayOnce(notification));
}

QCoro::Task<void> TolvaneAppNotifications::showNotificationOverlayOnce(InAppNotificationItem notification)
{
    const QPointer<TolvaneAppNotifications> self(this);
    AppState& state = m_host.state();
    const AppAccountBoundary boundary = state.captureAccountBoundary();
    const auto canShow = [&] {
        return self && !m_disposed && m_host.isMounted() && state.isCurrentAccountBoundary(boundary)
            && !state.appLocked() && m_host.appInForeground() && m_host.mainNavigator() != nullptr;
    };
    // Checked before the claim too: a banner that cannot be shown now must
    // not be recorded as presented.
    if (!canShow()) {
        co_return;
    }
    if (!notification.isChatCall()) {
        const QString accountId = state.user().id();
        const bool claimed = co_await m_notificationLedger.claim(accountId, notification.createdAt(), notification.id());
        if (!claimed || !canShow()) {
            co_return;
        }
    }
    m_notificationOverlayTimer.cancel();
    setBanner(notification);
    m_notificationOverlayTimer = m_timers.schedule(kBannerMicros, [self] {
        if (self) {
            self->hideNotificationOverlay();
        }
    });
}

void TolvaneAppNotifications::showIncomingCall(const InAppNotificationItem& notification)
{
    if (m_disposed) {
        return;
    }
    AppState& state = m_host.state();
    spawn(state.asyncRuntime(), showNativeIncomingCallNotification(notification));
    UiHost* navigator = m_host.isMounted() ? m_host.mainNavigator() : nullptr;
    const QString callId = notification.callId().trimmed();
    if (navigator && !callId.isEmpty()) {
        hideNotificationOverlay();
        std::optional<ChatThread> chat = chatForNotification(notification);
        if (!chat && !notification.chatThreadId().trimmed().isEmpty()) {
            // The thread is not loaded yet: one pulse brings it, the
            // placeholder carries the call meanwhile.
            spawn(state.asyncRuntime(), state.chat().pollChatPulse());
            chat = fallbackChatForNativeCall(notification.chatThreadId(), notification.chatUsername());
        }
        if (chat) {
            ChatCallOverlayRequest request;
            request.chat = *chat;
            request.callId = callId;
            request.incoming = true;
            m_callOverlays.openChatCallOverlay(*navigator, request);
            return;
        }
    }
    showNotificationOverlay(notification);
}

QCoro::Task<void> TolvaneAppNotifications::showNativeIncomingCallNotification(InAppNotificationItem notification)
{
    const QString callId = notification.callId().trimmed();
    BinaryMessenger* messenger = m_messenger;
    if (callId.isEmpty() || messenger == nullptr) {
        co_return;
    }
    QString body = notification.body().trimmed();
    if (body.isEmpty()) {
        const QString caller = notification.actor() ? notification.actor()->displayName().trimmed()
                                                    : notification.chatUsername().trimmed();
        QStringList parts;
        if (!caller.isEmpty()) {
            parts.append(caller);
        }
        parts.append(QStringLiteral("звонит в Vesk"));
        body = parts.join(QLatin1Char(' '));
    }
    const QString displayName = notification.chatDisplayName();
    QVariantMap map{
        {QStringLiteral("title"), displayName},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("avatarUrl"), notification.actor() ? notification.actor()->avatarUrl() : QString()},
        {QStringLiteral("body"), body},
        {QStringLiteral("callId"), notification.callId()},
        {QStringLiteral("threadId"), notification.chatThreadId()},
        {QStringLiteral("username"), notification.chatUsername()},
        {QStringLiteral("issuedAtMillis"), QVariant::fromValue<qlonglong>(notification.createdAt().millis())},
    };
    const QVariant arguments(map);
    const QString method = QStringLiteral("showIncomingCallNotification");
    try {
        const MethodChannel channel(QStringLiteral("tolvane/calls"), messenger);
        co_await channel.invokeMethod(method, arguments);
    } catch (...) {
        // Best effort; the desktop serves no such channel.
    }
}

std::optional<ChatThread> TolvaneAppNotifications::chatForNotification(const InAppNotificationItem& notification) const
{
    return chatForNativeCall(m_host.state().chat().inboxThreads(), notification.chatThreadId(),
                             notification.chatUsername().toLower());
}

} // namespace vesk
